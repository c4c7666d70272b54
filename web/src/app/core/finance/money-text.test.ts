import { moneyShownText, moneyText } from './money-text';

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

describe('moneyShownText', () => {
  const cases = [
    { name: 'a detector text without separators', value: '$1020.00', text: '$1,020.00' },
    { name: 'a text without a dollar sign', value: '2707.47', text: '$2,707.47' },
    { name: 'a text with separators and no cents', value: '$1,020', text: '$1,020.00' },
    { name: 'a negative text, sign before the dollar', value: '-$45.5', text: '-$45.50' },
    { name: 'a negative text, sign after the dollar', value: '$-45.5', text: '-$45.50' },
    { name: 'a number', value: 15.99, text: '$15.99' },
    { name: 'a text that is no plain sum, as it came', value: '$5/mo', text: '$5/mo' },
    { name: 'an empty text, as it came', value: '', text: '' },
    { name: 'no value', value: undefined, text: '' },
    { name: 'a number that is none', value: Number.NaN, text: '' },
  ];
  for (const c of cases) {
    it(c.name, () => expect(moneyShownText(c.value)).withContext(c.name).toBe(c.text));
  }
});
