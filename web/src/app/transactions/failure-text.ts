/** The text of a failed command: the host rejects with its error string, the transport with an Error. */
export function failureText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}
