/** A failure text split into its leading code and the rest. */
export interface ErrorCode {
  /** Capital letters, digits and "_", starting with a letter; null when the text has none. */
  code: string | null;
  /** The rest after the colon, trimmed; the whole text when there is no code. */
  text: string;
}

const LEADING_CODE = /^([A-Z][A-Z0-9_]*):([\s\S]*)$/;

/**
 * Splits "CODE: message" into its code and message. A text whose part before
 * the first colon holds anything but capital letters, digits and "_" (a
 * blank, a lower-case letter) has no code and stays whole.
 */
export function extractErrorCode(text: string): ErrorCode {
  const match = LEADING_CODE.exec(text);
  return match ? { code: match[1], text: match[2].trim() } : { code: null, text };
}
