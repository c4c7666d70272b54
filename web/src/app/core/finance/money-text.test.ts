import { moneyText } from './money-text';

describe('moneyText', () => {
  const cases = [
    { name: 'zero', value: 0, text: '$0.00' },
    { name: 'cents padded', value: 12.5, text: '$12.50' },
    { name: 'thousands separated', value: 1234567.891, text: '$1,234,567.89' },
    { name: 'negative signed before the dollar', value: -1234.5, text: '-$1,234.50' },
    { name: 'negative rounding to zero cents unsigned', value: -0.004, text: '$0.00' },
    { name: 'rounds half cents up', value: 0.125, text: '$0.13' },
  ];
  for (const c of cases) {
    it(c.name, () => expect(moneyText(c.value)).withContext(c.name).toBe(c.text));
  }
});
