/**
 * The question asked before a linked bank is removed: the removal also
 * deletes the accounts and transactions stored from it.
 */
export function removalQuestion(institutionName: string): string {
  const bank = institutionName.trim() || 'this bank';
  return `Remove ${bank}? Its accounts and the transactions stored from it will be deleted from this device.`;
}
