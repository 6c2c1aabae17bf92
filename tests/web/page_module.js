// One of the page's ES modules (one that imports nothing) loaded in Node.js, which without a
// package.json of the page's takes a .js file for CommonJS: its text as a module of its own.
'use strict';
const fs = require('fs');

function pageModule(file) {
  const text = fs.readFileSync(file).toString('base64');
  return import('data:text/javascript;base64,' + text);
}

module.exports = {pageModule};
