// The page's daily start tick (hosts/web/page_board.js) against the table the C++ test of
// dailyStartTick holds (board_test.cpp, DailyGame): the window, the page and the board must
// give every player of a day the same opening.
//   node daily_page_test.js PAGE_BOARD_JS
'use strict';
const {pageModule} = require('../web/page_module');

const table = [[0, 12345], [1, 77882], [20812, 142709], [20813, 208246], [100000, 427705],
               [-1, 1519848]];
pageModule(process.argv[2]).then(({dailyStartTick}) => {
  let failed = 0;
  for (const [day, tick] of table) {
    if (dailyStartTick(day) !== tick) {
      console.log(`FAIL: day ${day}: ${dailyStartTick(day)}, not ${tick}`);
      failed = 1;
    }
  }
  process.exit(failed);
}, (error) => {
  console.log('FAIL: ' + error);
  process.exit(1);
});
