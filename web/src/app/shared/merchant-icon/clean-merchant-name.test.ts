import { cleanMerchantName } from './clean-merchant-name';

describe('cleanMerchantName', () => {
  const cases: [description: string, name: string][] = [
    // The state code goes first, then the asterisk code, then the number.
    ['SQ *BLUE BOTTLE COFFEE 12345 CA', 'Sq Bottle Coffee'],
    ['POS DEBIT CORNER BAKERY 03/14', 'Corner Bakery'],
    ['CHECK CARD 0314 LOCAL CAFE 1/5/24', '0314 Local Cafe'],
    ['CheckCard LOCAL CAFE 01/05/2024', 'Local Cafe'],
    ['ACH WITHDRAWAL CITY UTILITIES XXXX4321', 'City Utilities'],
    ['xxxx9876 Corner Store', 'Corner Store'],
    ['ACME CORP DES:PAYROLL ID:XXXXX1234 INDN:JANE', 'Acme Corp'],
    ['RECURRING WIRE TRANSFER CREDIT PURCHASE GYM', 'Gym'],
    ['AMZN Mktpl*AB12CD', 'Amzn'],
    ['LOAN PMT REF 123456', 'Loan'],
    ['Joes Pizza New York NY', 'Joes Pizza'],
    ['Cafe Brno', 'Cafe'],
    ['WWW EXAMPLE.COM', 'Example'],
    ['Shop.Net Market', 'Shop Market'],
    // A lower-case final word is no state code; mixed case stays as written.
    ['Joes Pizza ca', 'Joes Pizza ca'],
    ['McDonalds Drive', 'McDonalds Drive'],
    // Two characters are not recased; nothing left keeps the input.
    ['IKEA', 'Ikea'],
    ['BP', 'BP'],
    ['12345', '12345'],
    ['Brno', 'Brno'],
    ['', ''],
  ];
  for (const [description, name] of cases) {
    it(`reads ${JSON.stringify(description)} as ${JSON.stringify(name)}`, () => {
      expect(cleanMerchantName(description)).toBe(name);
    });
  }
});
