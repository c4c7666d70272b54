import { ImportColumns } from '../../core/native/commands';

/** One transaction field that a file column can fill. */
export interface MappingField {
  key: MappingKey;
  label: string;
  /** The key under which the column's number goes to the host. */
  column: keyof ImportColumns;
}

export type MappingKey = 'date' | 'amount' | 'description' | 'category' | 'counterparty' | 'transaction_type' | 'account';

/** The fields in the order they are shown and guessed. */
export const MAPPING_FIELDS: readonly MappingField[] = [
  { key: 'date', label: 'Date', column: 'date_col' },
  { key: 'amount', label: 'Amount', column: 'amount_col' },
  { key: 'description', label: 'Description', column: 'description_col' },
  { key: 'category', label: 'Category', column: 'category_col' },
  { key: 'counterparty', label: 'Counterparty', column: 'counterparty_col' },
  { key: 'transaction_type', label: 'Transaction Type', column: 'transaction_type_col' },
  { key: 'account', label: 'Account', column: 'account_col' },
];

/** Fields without which no row can be imported. */
const REQUIRED_KEYS: readonly MappingKey[] = ['date', 'amount'];

/** Each field's chosen column, by header name; "" leaves the field unmapped. */
export type ColumnMapping = Record<MappingKey, string>;

export function emptyMapping(): ColumnMapping {
  return { date: '', amount: '', description: '', category: '', counterparty: '', transaction_type: '', account: '' };
}

/** A header or field name reduced for comparison: lower case, without blanks, "_" and "-". */
export function normaliseColumnName(name: string): string {
  return name.toLowerCase().replace(/[\s_-]+/g, '');
}

/**
 * Guesses each field's column from the headers: the first column whose
 * reduced name equals or contains the field's reduced key. A field that no
 * column names keeps its current column.
 */
export function guessMapping(headers: readonly string[], current: ColumnMapping): ColumnMapping {
  const guessed = { ...current };
  const names = headers.map(normaliseColumnName);
  for (const field of MAPPING_FIELDS) {
    const key = normaliseColumnName(field.key);
    const at = names.findIndex((name) => name.includes(key));
    if (at >= 0) guessed[field.key] = headers[at];
  }
  return guessed;
}

/** The keys of the required fields that have no column, in field order. */
export function missingRequired(mapping: ColumnMapping): MappingKey[] {
  return REQUIRED_KEYS.filter((key) => mapping[key] === '');
}

/** The column numbers (from 0 among the headers) of the mapped fields, under the host's keys. */
export function columnIndexes(mapping: ColumnMapping, headers: readonly string[]): ImportColumns {
  const columns: ImportColumns = {};
  for (const field of MAPPING_FIELDS) {
    const at = mapping[field.key] === '' ? -1 : headers.indexOf(mapping[field.key]);
    if (at >= 0) columns[field.column] = at;
  }
  return columns;
}
