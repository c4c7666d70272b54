/**
 * A copy of `filter` with `key` set to `value`, or without `key` when the
 * value is empty text or no finite number: a field the user empties then
 * filters nothing, where an empty text would match nothing.
 */
export function withFilterKey<F extends object, K extends keyof F>(filter: F, key: K, value: F[K] & (string | number)): F {
  const next = { ...filter };
  if (value === '' || (typeof value === 'number' && !Number.isFinite(value))) delete next[key];
  else next[key] = value;
  return next;
}
