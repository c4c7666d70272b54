import {
  codeDigits,
  isValidCode,
  isValidEmail,
  passwordFlags,
  passwordProblem,
  registrationProblem,
  signInProblem,
} from './validators';

describe('sign-in validators', () => {
  it('accepts an e-mail address only in the one-@-and-a-dot shape', () => {
    const cases: [string, boolean][] = [
      ['ada@example.com', true],
      ['  ada@example.com  ', true],
      ['a.b+c@mail.example.org', true],
      ['a@b.c', true],
      ['', false],
      ['ada', false],
      ['ada@example', false],
      ['@example.com', false],
      ['ada@.com', false],
      ['ada@example.', false],
      ['ada@@example.com', false],
      ['ada@exa@mple.com', false],
      ['ada lovelace@example.com', false],
      ['ada@exa mple.com', false],
    ];
    for (const [email, valid] of cases) expect(isValidEmail(email)).withContext(JSON.stringify(email)).toBe(valid);
  });

  it('reads the five password rules', () => {
    const cases: [string, ReturnType<typeof passwordFlags>][] = [
      ['', { minLength: false, upper: false, lower: false, digit: false, special: false }],
      ['abcdefgh', { minLength: true, upper: false, lower: true, digit: false, special: false }],
      ['ABCDEFG', { minLength: false, upper: true, lower: false, digit: false, special: false }],
      ['1234567!', { minLength: true, upper: false, lower: false, digit: true, special: true }],
      ['Aa1 ', { minLength: false, upper: true, lower: true, digit: true, special: true }],
      ['Straße99', { minLength: true, upper: true, lower: true, digit: true, special: true }],
      ['Tr0ub4dor&3', { minLength: true, upper: true, lower: true, digit: true, special: true }],
    ];
    for (const [password, flags] of cases) expect(passwordFlags(password)).withContext(password).toEqual(flags);
  });

  it('names the first unmet password rule in order', () => {
    const cases: [string, string | null][] = [
      ['Ab1!', 'Password must be at least 8 characters.'],
      ['abcdefgh', 'Password must include an uppercase letter.'],
      ['ABCDEFGH', 'Password must include a lowercase letter.'],
      ['Abcdefgh', 'Password must include a digit.'],
      ['Abcdefg1', 'Password must include a special character.'],
      ['Abcdef1!', null],
    ];
    for (const [password, problem] of cases) expect(passwordProblem(password)).withContext(password).toBe(problem);
  });

  it('keeps the digits of a code field in order, at most eight', () => {
    const cases: [string, string][] = [
      ['12345678', '12345678'],
      ['12-34 56ab78', '12345678'],
      [' 1a2b-3c4 d5e6-f7g8 ', '12345678'],
      ['123456789', '12345678'],
      ['1234-5678-9', '12345678'],
      ['abc', ''],
      ['１２３', ''],
      ['0000', '0000'],
    ];
    for (const [text, code] of cases) expect(codeDigits(text)).withContext(text).toBe(code);
  });

  it('takes a code as valid at exactly eight digits', () => {
    const cases: [string, boolean][] = [
      ['12345678', true],
      ['1234567', false],
      ['123456789', false],
      ['1234567a', false],
      ['', false],
    ];
    for (const [code, valid] of cases) expect(isValidCode(code)).withContext(code).toBe(valid);
  });

  it('checks a sign-in in order: both fields, then the address', () => {
    const cases: [string, string, string | null][] = [
      ['', '', 'Email and password are required.'],
      ['ada@example.com', '', 'Email and password are required.'],
      ['', 'secret', 'Email and password are required.'],
      ['ada', '', 'Email and password are required.'],
      ['ada', 'secret', 'Please enter a valid email address.'],
      ['ada@example.com', 'x', null],
    ];
    for (const [email, password, problem] of cases) {
      expect(signInProblem(email, password)).withContext(`${email}/${password}`).toBe(problem);
    }
  });

  it('checks a registration in order: name, both fields, address, password rules', () => {
    const cases: [string, string, string, string | null][] = [
      ['  ', 'ada', '', 'Name is required.'],
      ['Ada', '', 'abcdefgh', 'Email and password are required.'],
      ['Ada', 'ada', 'abc', 'Please enter a valid email address.'],
      ['Ada', 'ada@example.com', 'abcdefgh', 'Password must include an uppercase letter.'],
      ['Ada', 'ada@example.com', 'Abcdefgh1!', null],
    ];
    for (const [name, email, password, problem] of cases) {
      expect(registrationProblem(name, email, password)).withContext(`${name}/${email}/${password}`).toBe(problem);
    }
  });
});
