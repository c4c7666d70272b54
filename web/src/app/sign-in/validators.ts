/**
 * The sign-in screens' input rules, as plain functions: what a valid e-mail
 * address and code are, which password rules a text meets, and the first
 * message a form shows for what is missing or wrong.
 */

/** How many digits a verification or reset code has. */
export const CODE_LENGTH = 8;

/**
 * Non-blank, "@"-free runs around one "@" and a "." after it, and nothing
 * else. Deliberately loose: the account server has the last word.
 */
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** True when the trimmed text reads as an e-mail address. */
export function isValidEmail(email: string): boolean {
  return EMAIL_PATTERN.test(email.trim());
}

/** True when the text is exactly eight decimal digits. */
export function isValidCode(code: string): boolean {
  return code.length === CODE_LENGTH && /^[0-9]+$/.test(code);
}

/** The digits of a code field's text, in order, cut to eight. */
export function codeDigits(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, CODE_LENGTH);
}

/** Which of the password rules a text meets. */
export interface PasswordFlags {
  minLength: boolean;
  upper: boolean;
  lower: boolean;
  digit: boolean;
  special: boolean;
}

/** The rules in the order a form reports them, each with its checklist line and its error. */
export const PASSWORD_RULES: readonly { flag: keyof PasswordFlags; label: string; unmet: string }[] = [
  { flag: 'minLength', label: 'At least 8 characters', unmet: 'Password must be at least 8 characters.' },
  { flag: 'upper', label: 'An uppercase letter', unmet: 'Password must include an uppercase letter.' },
  { flag: 'lower', label: 'A lowercase letter', unmet: 'Password must include a lowercase letter.' },
  { flag: 'digit', label: 'A digit', unmet: 'Password must include a digit.' },
  { flag: 'special', label: 'A special character', unmet: 'Password must include a special character.' },
];

export function passwordFlags(password: string): PasswordFlags {
  return {
    minLength: password.length >= 8,
    upper: /[A-Z]/.test(password),
    lower: /[a-z]/.test(password),
    digit: /[0-9]/.test(password),
    special: /[^A-Za-z0-9]/.test(password),
  };
}

/** True when the password meets every rule. */
export function isStrongPassword(password: string): boolean {
  return passwordProblem(password) === null;
}

/** The message of the first rule the password does not meet, or null. */
export function passwordProblem(password: string): string | null {
  const flags = passwordFlags(password);
  return PASSWORD_RULES.find((rule) => !flags[rule.flag])?.unmet ?? null;
}

export const MESSAGES = {
  emailAndPasswordRequired: 'Email and password are required.',
  invalidEmail: 'Please enter a valid email address.',
  nameRequired: 'Name is required.',
} as const;

/** What stops a sign-in with these fields, or null when it may go. */
export function signInProblem(email: string, password: string): string | null {
  if (email.trim() === '' || password === '') return MESSAGES.emailAndPasswordRequired;
  if (!isValidEmail(email)) return MESSAGES.invalidEmail;
  return null;
}

/** What stops a registration with these fields, or null when it may go. */
export function registrationProblem(name: string, email: string, password: string): string | null {
  if (name.trim() === '') return MESSAGES.nameRequired;
  return signInProblem(email, password) ?? passwordProblem(password);
}
