import { NON_JWT_WARNING, SignInLink, acceptSignInLink, hasJwtShape, signInLinks } from './launch-link';

describe('hasJwtShape', () => {
  const cases: { token: string; jwt: boolean }[] = [
    { token: 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl', jwt: true },
    { token: 'a.b.c', jwt: true },
    { token: 'a-_1.B_-2.c', jwt: true },
    { token: 'opaque-token-without-dots', jwt: false },
    { token: '', jwt: false },
    { token: 'a.b', jwt: false },
    { token: 'a.b.c.d', jwt: false },
    { token: 'a..c', jwt: false },
    { token: '.b.c', jwt: false },
    { token: 'a.b.', jwt: false },
    { token: 'a.b+/.c', jwt: false },
    { token: 'a.b.c=', jwt: false },
    { token: ' a.b.c', jwt: false },
  ];
  for (const c of cases) {
    it(`"${c.token}" ${c.jwt ? 'has' : 'has not'} the shape`, () => expect(hasJwtShape(c.token)).toBe(c.jwt));
  }
});

describe('signInLinks', () => {
  beforeEach(() => spyOn(console, 'warn'));

  it('reads the tokens and the state of each sign-in link', () => {
    expect(
      signInLinks([
        'wexo://auth/callback?access_token=a.b.c&refresh_token=r1&state=s1',
        'wexo://auth/callback?refresh_token=r2',
        'wexo://other?access_token=x.y.z',
        42,
        null,
      ]),
    ).toEqual([
      { accessToken: 'a.b.c', refreshToken: 'r1', state: 's1' },
      { accessToken: '', refreshToken: 'r2', state: null },
    ]);
  });

  it('decodes the query parameters', () => {
    expect(signInLinks(['wexo://auth/callback?access_token=a.b.c&state=x%20y%2Bz'])[0].state).toBe('x y+z');
  });

  it('gives none for no links', () => {
    expect(signInLinks(null)).toEqual([]);
    expect(signInLinks('wexo://auth/callback?access_token=a.b.c')).toEqual([]);
  });
});

describe('acceptSignInLink', () => {
  let calls: (string | null)[][];
  const accept = (link: Partial<SignInLink>) =>
    acceptSignInLink({ accessToken: '', refreshToken: '', state: null, ...link }, (a, r, s) => calls.push([a, r, s]));

  beforeEach(() => {
    calls = [];
    spyOn(console, 'warn');
  });

  it('signs in with a token of three parts, passing the refresh token and the state', () => {
    accept({ accessToken: 'h.p.s', refreshToken: 'refresh', state: 'st' });
    expect(calls).toEqual([['h.p.s', 'refresh', 'st']]);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it('passes a missing state as null', () => {
    accept({ accessToken: 'h.p.s' });
    expect(calls).toEqual([['h.p.s', '', null]]);
  });

  it('ignores a token without dots, with the warning', () => {
    accept({ accessToken: 'nodots', refreshToken: 'refresh', state: 'st' });
    expect(calls).toEqual([]);
    expect(console.warn).toHaveBeenCalledOnceWith(NON_JWT_WARNING);
  });

  it('ignores an empty token silently', () => {
    accept({ refreshToken: 'refresh' });
    expect(calls).toEqual([]);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it('writes the exact warning text', () => {
    expect(NON_JWT_WARNING).toBe('[Security] auth callback received non-JWT token — ignoring');
  });
});
