// The three browser engines behind one small page interface, so that a page test is written
// once and runs in each: Chromium and Firefox through playwright-core (Firefox as Debian's
// firefox-esr over WebDriver BiDi), WebKit as WebKitGTK's MiniBrowser through
// WebKitWebDriver and selenium-webdriver (classic WebDriver, on the X display the test was
// started on). Keys are named as Playwright names them; downloads come back as their name
// and bytes, however the engine saves them.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const kEngines = ['chromium', 'firefox', 'webkit'];

// The first of `names` that is an executable on PATH, or null.
function onPath(names) {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

// The program each engine is started from ($RINGHUNT_CHROMIUM, $RINGHUNT_FIREFOX,
// $RINGHUNT_WEBKIT_DRIVER, else the Debian package's), or null when it is missing.
function executable(engine) {
  switch (engine) {
    case 'chromium': return process.env.RINGHUNT_CHROMIUM || onPath(['chromium', 'chromium-browser']);
    case 'firefox': return process.env.RINGHUNT_FIREFOX || onPath(['firefox-esr', 'firefox']);
    case 'webkit': return process.env.RINGHUNT_WEBKIT_DRIVER || onPath(['WebKitWebDriver']);
    default: throw new Error(`no engine ${engine} (${kEngines.join(', ')})`);
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The `count` files that appear in `folder` (none of `before`), once the engine has finished
// writing them (no partial download beside them, the same sizes twice), within 10 s, moved
// to `scratch`: each its name, place and bytes, by name.
async function newFilesIn(folder, before, count, scratch) {
  const deadline = Date.now() + 10000;
  let last = '';
  for (;;) {
    const names = fs.existsSync(folder) ? fs.readdirSync(folder) : [];
    const partial = names.some((name) => /\.(part|download)$/.test(name));
    const fresh = names.filter((name) => !before.has(name)).sort();
    if (fresh.length === count && !partial) {
      // Firefox may write a file under a name of its own and rename it: a name seen a moment
      // ago may be gone.
      const sizes = fresh.map((name) => {
        try {
          return fs.statSync(path.join(folder, name)).size;
        } catch (error) {
          return 0;
        }
      });
      const now = JSON.stringify([fresh, sizes]);
      if (now === last && sizes.every((size) => size > 0)) {
        return fresh.map((name) => {
          const file = path.join(scratch, name);
          fs.renameSync(path.join(folder, name), file);
          return {name, file, bytes: fs.readFileSync(file)};
        });
      }
      last = now;
    }
    if (Date.now() > deadline) throw new Error(`${count} downloads did not arrive in ${folder}`);
    await sleep(100);
  }
}

// The `count` files `trigger` has the browser save into its downloads folder, by name.
async function savedInFolder(browser, trigger, count) {
  const before = new Set(fs.readdirSync(browser.downloads));
  await trigger();
  return newFilesIn(browser.downloads, before, count, browser.scratch);
}

// A count of the files the browser saves into its downloads folder from now on.
function folderCounter(browser) {
  const before = new Set(fs.readdirSync(browser.downloads));
  return () => fs.readdirSync(browser.downloads).filter((name) => !before.has(name)).length;
}

// ---- Chromium and Firefox, through playwright-core --------------------------------------

class PlaywrightPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.engine = browser.engine;
  }
  goto(url) { return this.page.goto(url); }
  reload() { return this.page.reload(); }
  close() { return this.page.close(); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  press(key) { return this.page.keyboard.press(key); }
  // A keypad digit as the browser reports it with Num Lock on ("6", Numpad6), or with it off
  // (the cursor key, "ArrowRight", Numpad6).
  async keypad(digit, numLock = true) {
    if (this.engine === 'chromium') {
      if (!numLock) return this.page.keyboard.press('Numpad' + digit);
      // Playwright's Chromium reports a keypad key as its cursor key; the DevTools protocol
      // can say the key is "6".
      const session = await this.page.context().newCDPSession(this.page);
      const event = {key: digit, code: 'Numpad' + digit,
                     windowsVirtualKeyCode: 96 + Number(digit), isKeypad: true};
      await session.send('Input.dispatchKeyEvent', {type: 'keyDown', text: digit, ...event});
      await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...event});
      await session.detach();
      return undefined;
    }
    // Firefox over BiDi: Numpad6 is the digit; the cursor key is WebDriver's own code point
    // for the keypad's arrow, which only the text path hands over unchanged.
    if (numLock) return this.page.keyboard.press('Numpad' + digit);
    return this.page.keyboard.insertText(kKeypadCursor[digit]);
  }
  click(selector) { return this.page.click(selector); }
  // The mouse's button pressed at the first of `points` (viewport CSS pixels, [x, y]), moved
  // through the others and let go at the last: a click when there is one.
  async drag(points) {
    await this.page.mouse.move(...points[0]);
    await this.page.mouse.down();
    for (const point of points.slice(1)) await this.page.mouse.move(...point, {steps: 4});
    await this.page.mouse.up();
  }
  // A touch where the engine emulates a touch screen, else a click: both are pointer events.
  tap(selector) {
    return this.browser.touch && this.engine === 'chromium' ? this.page.tap(selector)
      : this.page.click(selector);
  }
  focus(selector) { return this.page.focus(selector); }
  setViewportSize(size) { return this.page.setViewportSize(size); }
  screenshot(file) { return this.page.screenshot({path: file}); }
  setInputFiles(selector, file) { return this.page.setInputFiles(selector, file); }
  // Chromium's own protocol, for what only it can tell (the manifest, installability).
  cdp() {
    return this.engine === 'chromium' ? this.page.context().newCDPSession(this.page) : null;
  }
  // The `count` files `trigger` downloads, by name: Chromium reports each as an event;
  // Firefox saves a blob link's file under its own name in the downloads folder without one.
  async downloads(trigger, count) {
    if (this.engine === 'chromium') {
      const arrived = [];
      const each = (download) => arrived.push(download);
      this.page.on('download', each);
      try {
        await trigger();
        const deadline = Date.now() + 10000;
        while (arrived.length < count) {
          if (Date.now() > deadline) throw new Error(`${count} downloads did not arrive`);
          await sleep(50);
        }
      } finally {
        this.page.off('download', each);
      }
      const files = [];
      for (const download of arrived) {
        const name = download.suggestedFilename();
        const file = path.join(this.browser.scratch, name);
        await download.saveAs(file);
        files.push({name, file, bytes: fs.readFileSync(file)});
      }
      return files.sort((a, b) => (a.name < b.name ? -1 : 1));
    }
    return savedInFolder(this.browser, trigger, count);
  }
  async download(trigger) { return (await this.downloads(trigger, 1))[0]; }
  // A count of the downloads begun from now on.
  downloadsCounter() {
    if (this.engine === 'chromium') {
      let count = 0;
      this.page.on('download', () => ++count);
      return () => count;
    }
    return folderCounter(this.browser);
  }
}

// Num Lock off: WebDriver's code points for the keypad's cursor keys.
const kKeypadCursor = {4: '\uE058', 8: '\uE059', 6: '\uE05A', 2: '\uE05B'};

async function launchPlaywright(engine, modules, options) {
  const playwright = require(path.resolve(modules, 'playwright-core'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `ringhunt-${engine}-`));
  const downloads = path.join(profile, 'downloads');
  fs.mkdirSync(downloads);
  const contextOptions = {viewport: options.viewport, hasTouch: !!options.touch,
                          acceptDownloads: true};
  let context, browser = null;
  if (engine === 'chromium') {
    const root = typeof process.getuid === 'function' && process.getuid() === 0;
    context = await playwright.chromium.launchPersistentContext(path.join(profile, 'user'), {
      executablePath: executable(engine),
      headless: true,
      chromiumSandbox: !root,  // Chromium will not start as root with its sandbox
      downloadsPath: downloads,
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      ...contextOptions,
    });
  } else {
    browser = await playwright.firefox.launch({
      channel: 'moz-firefox', executablePath: executable(engine), headless: true,
      downloadsPath: downloads,
      firefoxUserPrefs: {'browser.download.dir': downloads, 'browser.download.folderList': 2,
                         'browser.download.useDownloadDir': true,
                         // The downloads panel would take the focus from the page.
                         'browser.download.alwaysOpenPanel': false},
    });
    context = await browser.newContext(contextOptions);
  }
  const handle = {
    engine, profile, downloads, scratch: options.scratch, touch: !!options.touch, errors: [],
    // Its processes, for page_server.js's browserCpuSeconds: Chromium's command lines name
    // the profile; Firefox's profile is Playwright's own, and it runs under this process.
    processes: browser ? {under: process.pid} : {profile},
    async newPage() {
      const page = await context.newPage();
      page.on('pageerror', (error) => handle.errors.push(String(error)));
      page.on('console', (m) => m.type() === 'error' && handle.errors.push(m.text()));
      return new PlaywrightPage(handle, page);
    },
    async close() {
      await context.close();
      if (browser) await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
  return handle;
}

// ---- WebKit, through WebKitWebDriver ----------------------------------------------------

class WebDriverPage {
  constructor(browser, driver, key) {
    this.browser = browser;
    this.driver = driver;
    this.engine = 'webkit';
    this.Key = key;
  }
  // Classic WebDriver tells nothing of the page's errors: a listener put in after each load
  // keeps them for errors().
  async goto(url) {
    await this.driver.get(url);
    await this.watchErrors();
  }
  async reload() {
    await this.driver.navigate().refresh();
    await this.watchErrors();
  }
  watchErrors() {
    return this.driver.executeScript(() => {
      if (window.ringhuntTestErrors) return;
      const errors = window.ringhuntTestErrors = [];
      window.addEventListener('error', (e) => errors.push(String(e.message)));
      window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason)));
      const original = console.error;
      console.error = (...words) => {
        errors.push(words.join(' '));
        original.apply(console, words);
      };
    });
  }
  async close() {
    const errors = await this.driver.executeScript(() => window.ringhuntTestErrors || [])
        .catch(() => []);
    this.browser.errors.push(...errors);
  }
  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments)`, arg);
  }
  press(key) {
    const value = kWebDriverKeys[key] || key;
    return this.driver.actions().keyDown(value).keyUp(value).perform();
  }
  keypad(digit, numLock = true) {
    const value = numLock ? String.fromCharCode(0xE01A + Number(digit)) : kKeypadCursor[digit];
    return this.driver.actions().keyDown(value).keyUp(value).perform();
  }
  async element(selector) {
    return this.driver.findElement({css: selector});
  }
  async click(selector) { await (await this.element(selector)).click(); }
  async drag(points) {
    const at = ([x, y]) => ({x: Math.round(x), y: Math.round(y), origin: 'viewport'});
    let actions = this.driver.actions().move(at(points[0])).press();
    for (const point of points.slice(1)) actions = actions.move({...at(point), duration: 50});
    await actions.release().perform();
  }
  tap(selector) { return this.click(selector); }
  focus(selector) {
    return this.evaluate((s) => document.querySelector(s).focus(), selector);
  }
  // The window is sized so that its viewport is `size`: its frame is measured once the page
  // has seen the window's new size. MiniBrowser's window has a least width, about 450.
  async setViewportSize(size) {
    const window = this.driver.manage().window();
    let rect = {width: size.width, height: size.height};
    for (let attempt = 0; attempt < 20; ++attempt) {
      await window.setRect(rect);
      const outer = await window.getRect();
      await sleep(100);
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === size.width && inner[1] === size.height) return;
      rect = {width: size.width + outer.width - inner[0],
              height: size.height + outer.height - inner[1]};
    }
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    console.log(`-- (the viewport is ${inner.join(' x ')}, not ${size.width} x ${size.height})`);
  }
  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
  }
  async setInputFiles(selector, file) { await (await this.element(selector)).sendKeys(file); }
  cdp() { return null; }
  // MiniBrowser saves a download silently into its XDG download folder.
  downloads(trigger, count) { return savedInFolder(this.browser, trigger, count); }
  async download(trigger) { return (await this.downloads(trigger, 1))[0]; }
  downloadsCounter() { return folderCounter(this.browser); }
}

// Playwright's key names as WebDriver's code points.
const kWebDriverKeys = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', F11: '\uE03B', F12: '\uE03C',
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function launchWebKit(modules, options) {
  if (!process.env.DISPLAY) throw new Error('WebKit needs an X display (run it under xvfb-run)');
  const {Builder, Key} = require(path.resolve(modules, 'selenium-webdriver'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ringhunt-webkit-'));
  // MiniBrowser saves downloads in the download folder its HOME's user-dirs.dirs names.
  const downloads = path.join(profile, 'downloads');
  fs.mkdirSync(path.join(profile, '.config'), {recursive: true});
  fs.mkdirSync(downloads);
  fs.writeFileSync(path.join(profile, '.config', 'user-dirs.dirs'),
                   'XDG_DOWNLOAD_DIR="$HOME/downloads"\n');
  const port = await freePort();
  const env = {...process.env, HOME: profile, XDG_CACHE_HOME: path.join(profile, '.cache'),
               XDG_DATA_HOME: path.join(profile, '.local'), MESA_SHADER_CACHE_DISABLE: 'true'};
  const server = spawn(executable('webkit'), [`--port=${port}`, '--host=127.0.0.1'],
                       {env, stdio: ['ignore', 'ignore', 'pipe']});
  let serverLog = '';
  server.stderr.on('data', (chunk) => { serverLog += chunk; });
  let driver = null;
  for (let attempt = 0; !driver; ++attempt) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({browserName: 'MiniBrowser'}).build();
    } catch (error) {
      if (attempt >= 50) {
        server.kill();
        throw new Error(`WebKitWebDriver did not start: ${error.message} ${serverLog}`);
      }
      await sleep(200);
    }
  }
  const handle = {
    engine: 'webkit', profile, downloads, scratch: options.scratch, touch: false, errors: [],
    pages: 0,
    // The driver and the browser it starts run under this process.
    processes: {under: process.pid},
    // WebDriver drives one window: a new page is that window at a blank address.
    async newPage() {
      if (handle.pages++ > 0) await driver.get('about:blank');
      const page = new WebDriverPage(handle, driver, Key);
      await page.setViewportSize(options.viewport);
      return page;
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        const exited = new Promise((resolve) => server.once('exit', resolve));
        if (server.exitCode === null) server.kill();
        await exited;
        // The browser's helpers may still be writing their caches for a moment.
        fs.rmSync(profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 250});
      }
    },
  };
  return handle;
}

// Starts `engine` with the page options {viewport, touch, scratch} (scratch: the folder
// downloads are moved to); MODULES holds playwright-core and selenium-webdriver.
function launch(engine, modules, options) {
  if (engine === 'webkit') return launchWebKit(modules, options);
  return launchPlaywright(engine, modules, options);
}

// A page test's frame: `site` served on loopback and `engine` started, `body({origin,
// browser})` run, then the browser, the server and the scratch folder let go of however it
// went.
async function withSite(engine, modules, site, options, body) {
  const {serve} = require('./page_server');
  const server = await serve(site);
  let browser = null;
  try {
    browser = await launch(engine, modules, options);
    return await body({origin: `http://127.0.0.1:${server.address().port}`, browser});
  } finally {
    if (browser) await browser.close();
    server.close();
    fs.rmSync(options.scratch, {recursive: true, force: true});
  }
}

// Runs a test's `main`: a failure is its one FAIL line and status 1.
function runTest(main) {
  main().catch((error) => {
    console.log('FAIL: ' + error.message);
    process.exit(1);
  });
}

module.exports = {kEngines, executable, launch, withSite, runTest};
