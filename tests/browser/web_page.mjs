// Drives the monitor's --web page in Debian's chromium: waits until the window is drawn, checks
// that the entity tree's region is not blank, clicks the talker's "Incompatible QoS" chatter
// writer where the monitor says its row is (SIGUSR1 makes it log the rows' areas), and waits
// until the monitor shows that writer. The window then follows a smaller page, and a second
// tab shows the same window. Prints the two timings; exits 1 on a failed check.
//
//   node web_page.mjs URL MONITOR_PID MONITOR_LOG SCREENSHOT_PNG
import fs from 'node:fs';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [url, monitorPid, logPath, screenshotPath] = process.argv.slice(2);
const VIEWPORT = { width: 1280, height: 960 };
const DEADLINE_MS = 150000;  // the whole run: a page that stops answering fails, never hangs
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let lastStep = 'start';
const step = (name) => { lastStep = name; };

function fail(message) {
  console.error(`FAILED: ${message}`);
  process.exitCode = 1;
}

// The pixels of a PNG as 8-bit RGB(A) rows: what chromium's screenshots are.
function decodePng(screenshot) {
  const png = Buffer.from(screenshot);
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  if (png[24] !== 8 || channels === undefined) throw new Error('unexpected PNG format');
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      };
      const predictor = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// How many different colours the rectangle holds: a blank one holds one or two.
function coloursIn(image, area) {
  const colours = new Set();
  for (let y = Math.max(0, area.y); y < Math.min(image.height, area.y + area.height); ++y)
    for (let x = Math.max(0, area.x); x < Math.min(image.width, area.x + area.width); ++x) {
      const at = (y * image.width + x) * image.channels;
      colours.add((image.pixels[at] << 16) | (image.pixels[at + 1] << 8) | image.pixels[at + 2]);
    }
  return colours.size;
}

const WHOLE_PAGE = { x: 0, y: 0, ...VIEWPORT };
const DRAWN_COLOURS = 64;

async function waitUntilDrawn(page, deadlineMs) {
  const start = Date.now();
  while (Date.now() - start < deadlineMs) {
    if (coloursIn(decodePng(await page.screenshot()), WHOLE_PAGE) >= DRAWN_COLOURS) return Date.now() - start;
    await sleep(50);
  }
  return null;
}

function logSize() {
  return fs.existsSync(logPath) ? fs.statSync(logPath).size : 0;
}

function logSince(offset) {
  const text = fs.readFileSync(logPath);
  return text.subarray(offset).toString('utf8');
}

// Asks the monitor (SIGUSR1) where the tree's rows in sight are on the screen ({sight}) and
// each writer and reader row ({rows}, some of them maybe scrolled away).
async function rowAreas() {
  const offset = logSize();
  process.kill(Number(monitorPid), 'SIGUSR1');
  // The line of the rows in sight comes last.
  for (const start = Date.now(); !logSince(offset).includes('Rows in sight') && Date.now() - start < 5000;)
    await sleep(20);
  const pattern = /Row area x=(-?\d+) y=(-?\d+) width=(\d+) height=(\d+): (.*) \| (.*) \| (.*) \| (.*) \| (.*)$/;
  const lines = logSince(offset).split('\n');
  const sight = lines.map((line) => line.match(/Rows in sight x=(-?\d+) y=(-?\d+) width=(\d+) height=(\d+)/))
    .filter(Boolean).map((m) => ({ x: +m[1], y: +m[2], width: +m[3], height: +m[4] }))[0];
  const rows = lines.map((line) => line.match(pattern)).filter(Boolean).map((m) => ({
    x: +m[1], y: +m[2], width: +m[3], height: +m[4],
    participant: m[5], entity: m[6], topic: m[7], status: m[8], key: m[9],
  }));
  return { sight, rows: rows.filter((row) => sight && row.y >= sight.y && row.y + row.height <= sight.y + sight.height),
           all: rows };
}

// Brings the writer's row in sight as a user would with the keyboard: a click on a row in
// sight, then the arrow keys, one press per row between them. Its area then.
async function scrollIntoSight(page) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const { rows, all } = await rowAreas();
    const writer = talkersChatterWriter(rows), away = talkersChatterWriter(all);
    if (writer || !away || rows.length === 0) return writer;
    const start = rows.reduce((best, row) => Math.abs(row.y - away.y) < Math.abs(best.y - away.y) ? row : best);
    await page.mouse.click(start.x + start.width / 2, start.y + start.height / 2);
    for (let row = 0; row < Math.round(Math.abs(away.y - start.y) / away.height); ++row)
      await page.keyboard.press(away.y > start.y ? 'ArrowDown' : 'ArrowUp');
  }
  return null;
}

// The writer's row in sight, not under the cursor, and staying put (the tree scrolls to its
// cursor a moment after it moves): another row is selected first (and seen shown), the one
// nearest the middle of the rows in sight, which needs no scrolling. Rows may still come and
// go (a slow machine discovers the last participants late), so it tries again until the
// budget runs out.
async function writerAtRest(page, budgetMs) {
  const misses = { outOfSight: 0, otherNotShown: 0, moving: 0 };
  for (const start = Date.now(); Date.now() - start < budgetMs; await sleep(200)) {
    if (!(await scrollIntoSight(page))) { ++misses.outOfSight; continue; }
    const { sight, rows } = await rowAreas();
    const middle = sight.y + sight.height / 2;
    const others = rows.filter((row) => !talkersChatterWriter([row]));
    if (others.length === 0) { ++misses.outOfSight; continue; }
    const other = others.reduce((best, row) => Math.abs(row.y - middle) < Math.abs(best.y - middle) ? row : best);
    if (lastShown() !== other.key) {  // a click on the row already selected shows nothing new
      const offset = logSize();
      await page.mouse.click(other.x + other.width / 2, other.y + other.height / 2);
      const shown = await nextShown(offset, Date.now(), 2000);
      if (shown?.key !== other.key) { ++misses.otherNotShown; continue; }  // the click missed it
    }
    for (let attempt = 0, last; attempt < 8; ++attempt) {
      const now = talkersChatterWriter((await rowAreas()).rows);
      if (now && last && now.y === last.y) return now;
      last = now;
    }
    ++misses.moving;
  }
  const { sight, rows, all } = await rowAreas();
  console.error(`rows in sight ${JSON.stringify(sight)}: ${rows.length} of ${all.length} writer and reader rows; ` +
                `the writer ${JSON.stringify(talkersChatterWriter(all))}; rounds missed ${JSON.stringify(misses)}`);
  return null;
}

function talkersChatterWriter(rows) {
  return rows.find((row) => row.participant.includes('talker') && row.entity === 'DataWriter' &&
                            row.topic === 'chatter' && row.status === 'Incompatible QoS');
}

async function waitForLog(offset, text, deadlineMs) {
  const start = Date.now();
  while (Date.now() - start < deadlineMs) {
    if (logSince(offset).includes(text)) return Date.now() - start;
    await sleep(5);
  }
  return null;
}

// The key of the entity the detail panel shows last; undefined before the first.
function lastShown() {
  return [...logSince(0).matchAll(/UI Show ([^\n]+)\n/g)].pop()?.[1];
}

// The key of the next entity the detail panel shows, and how long after start; null when none
// within the deadline.
async function nextShown(offset, start, deadlineMs) {
  while (Date.now() - start < deadlineMs) {
    const shown = logSince(offset).match(/UI Show ([^\n]+)\n/);
    if (shown) return { key: shown[1], ms: Date.now() - start };
    await sleep(5);
  }
  return null;
}

async function openPage(browser) {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 20000,
    args: ['--no-sandbox', '--disable-gpu', `--window-size=${VIEWPORT.width},${VIEWPORT.height}`],
  });
  try {
    // A first page until the demo domain is discovered (the window has the page's size only
    // while a page shows it), so that the page timed next has the full window to show.
    step('first page');
    const early = await openPage(browser);
    // Settled once the writer is listed and the number of rows stays the same for three
    // readings in a row, 700 ms apart.
    let writer, settled = false;
    for (let start = Date.now(), count = -1, same = 0; !settled && Date.now() - start < 40000;) {
      const { all } = await rowAreas();
      writer = talkersChatterWriter(all);
      same = all.length === count ? same + 1 : 0;
      settled = writer !== undefined && same >= 2;
      count = all.length;
      if (!settled) await sleep(700);
    }
    if (!settled) return fail('the monitor never listed the talker\'s Incompatible QoS chatter writer, or its rows never settled');
    await early.close();

    step('timed page');
    const opened = Date.now();
    const page = await openPage(browser);
    if ((await waitUntilDrawn(page, 20000)) === null) return fail('the window was never drawn in the page');
    console.log(`figure: the window drawn ${Date.now() - opened} ms after opening the page (target 2000 ms)`);

    // Where the rows are now that the window fills the page.
    const tree = (await rowAreas()).sight;
    const treeColours = coloursIn(decodePng(await page.screenshot()), tree);
    console.log(`tree region ${JSON.stringify(tree)}: ${treeColours} colours`);
    if (treeColours < DRAWN_COLOURS) return fail('the entity tree\'s region of the page is blank');
    step('scroll');
    // A click on the writer's row; again (from where the row is then) when the row moved
    // between reading its place and the click, so that the click landed on another row.
    let shown = null;
    for (let attempt = 1; attempt <= 3 && shown?.key !== writer?.key; ++attempt) {
      writer = await writerAtRest(page, 20000);
      if (!writer) return fail('the talker\'s chatter writer\'s row never stayed in sight');
      const offset = logSize();
      step('click');
      const clicked = Date.now();
      await page.mouse.click(writer.x + writer.width / 2, writer.y + writer.height / 2);
      shown = await nextShown(offset, clicked, 5000);
      if (shown && shown.key !== writer.key) console.log(`click ${attempt} landed on ${shown.key}: the rows moved`);
    }
    if (shown?.key !== writer.key) {
      await page.screenshot({ path: screenshotPath });
      return fail(`the detail panel never showed the clicked writer ${JSON.stringify(writer)}`);
    }
    console.log(`figure: a click reflected by the monitor ${shown.ms} ms after it (target 200 ms)`);
    await sleep(500);
    await page.screenshot({ path: screenshotPath });

    // The window follows the page's size.
    step('resize');
    await page.setViewport({ width: 1100, height: 860 });
    let width;
    for (const start = Date.now(); width !== 1100 && Date.now() - start < 5000;) width = (await rowAreas()).sight?.width;
    if (width !== 1100) return fail(`the window did not follow the page to 1100 pixels wide: its tree is ${width}`);

    // Broadway serves one page at a time: the newest takes the window over, and the older one
    // is told so (a dialog, dismissed here); the monitor goes on unharmed.
    step('second tab');
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    const second = await openPage(browser);
    if ((await waitUntilDrawn(second, 10000)) === null) return fail('a second tab never showed the window');
    if (!talkersChatterWriter((await rowAreas()).all)) return fail('the monitor lost the writer\'s row once a second tab opened');
    await sleep(500);
    console.log(`the first tab after the second opened: ${JSON.stringify(dialogs)}`);
    await second.close();
    const third = await openPage(browser);
    if ((await waitUntilDrawn(third, 10000)) === null) return fail('a page opened after a tab closed never showed the window');
  } finally {
    await browser.close();
  }
}

setTimeout(() => {
  fail(`no result within ${DEADLINE_MS} ms; last step: ${lastStep}`);
  process.exit();
}, DEADLINE_MS).unref();
main().catch((error) => fail(`${error.stack}; last step: ${lastStep}`));
