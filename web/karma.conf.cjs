// Unit tests run in the machine's Chromium (no browser download): CHROME_BIN
// names it, /usr/bin/chromium unless set.
process.env.CHROME_BIN = process.env.CHROME_BIN || '/usr/bin/chromium';
// The page reads "YYYY-MM-DD" as a local calendar day. West of UTC a day read
// as UTC midnight falls on the evening before, so the tests run there, where
// such a slip shows; the browser inherits the zone from this process.
process.env.TZ = 'America/Los_Angeles';

module.exports = function (config) {
  config.set({
    basePath: '',
    frameworks: ['jasmine'],
    plugins: [require('karma-jasmine'), require('karma-chrome-launcher')],
    client: { jasmine: { random: true } },
    reporters: ['dots'],
    browsers: ['ChromiumHeadless'],
    customLaunchers: {
      ChromiumHeadless: {
        base: 'ChromeHeadless',
        flags: [
          '--no-sandbox',
          '--disable-gpu',
          '--disable-quic',
          '--no-first-run',
          '--disable-background-networking',
          '--disable-component-update',
          '--disable-sync',
        ],
      },
    },
    singleRun: true,
    restartOnFileChange: false,
  });
};
