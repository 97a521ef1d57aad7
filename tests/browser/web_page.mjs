// Drives the monitor's --web page in Debian's chromium: waits until the window is drawn, checks
// that the entity tree's region is not blank, clicks the talker's "Incompatible QoS" chatter
// writer where the monitor says its row is, and waits until the monitor shows that writer. A
// second tab then shows the same window. Prints the two timings; exits 1 on a failed check.
//
//   node web_page.mjs URL MONITOR_PID MONITOR_LOG SCREENSHOT_PNG
import fs from 'node:fs';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [url, monitorPid, logPath, screenshotPath] = process.argv.slice(2);
const VIEWPORT = { width: 1280, height: 900 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(message) {
  console.error(`FAILED: ${message}`);
  process.exitCode = 1;
}

// The pixels of a PNG as 8-bit RGB(A) rows: what chromium's screenshots are.
function decodePng(png) {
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

// Asks the monitor (SIGUSR1) where each writer and reader row is on the screen.
async function rowAreas() {
  const offset = logSize();
  process.kill(Number(monitorPid), 'SIGUSR1');
  await sleep(300);
  const pattern = /Row area x=(-?\d+) y=(-?\d+) width=(\d+) height=(\d+): (.*) \| (.*) \| (.*) \| (.*) \| (\S+)/;
  return logSince(offset).split('\n').map((line) => line.match(pattern)).filter(Boolean).map((m) => ({
    x: +m[1], y: +m[2], width: +m[3], height: +m[4],
    participant: m[5], entity: m[6], topic: m[7], status: m[8], key: m[9],
  }));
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

function boundingBox(rows) {
  const left = Math.min(...rows.map((r) => r.x)), top = Math.min(...rows.map((r) => r.y));
  const right = Math.max(...rows.map((r) => r.x + r.width)), bottom = Math.max(...rows.map((r) => r.y + r.height));
  return { x: left, y: top, width: right - left, height: bottom - top };
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', `--window-size=${VIEWPORT.width},${VIEWPORT.height}`],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport(VIEWPORT);
    const opened = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    const drawnMs = await waitUntilDrawn(page, 20000);
    if (drawnMs === null) return fail('the window was never drawn in the page');
    console.log(`figure: the window drawn ${Date.now() - opened} ms after opening the page (target 2000 ms)`);

    let writer;
    for (const start = Date.now(); !writer && Date.now() - start < 20000;) writer = talkersChatterWriter(await rowAreas());
    if (!writer) return fail('the monitor never listed the talker\'s Incompatible QoS chatter writer');
    const rows = await rowAreas();
    const tree = boundingBox(rows);
    const shot = decodePng(await page.screenshot());
    const treeColours = coloursIn(shot, tree);
    console.log(`tree region ${JSON.stringify(tree)}: ${treeColours} colours`);
    if (treeColours < DRAWN_COLOURS) return fail('the entity tree\'s region of the page is blank');

    const offset = logSize();
    const clicked = Date.now();
    await page.mouse.click(writer.x + writer.width / 2, writer.y + writer.height / 2);
    const reflectedMs = await waitForLog(offset, `UI Show ${writer.key}`, 5000);
    if (reflectedMs === null) return fail(`the detail panel never showed the clicked writer ${writer.key}`);
    console.log(`figure: a click reflected by the monitor ${Date.now() - clicked} ms after it (target 200 ms)`);
    await sleep(500);
    await page.screenshot({ path: screenshotPath });

    const second = await browser.newPage();
    await second.setViewport(VIEWPORT);
    await second.goto(url, { waitUntil: 'load' });
    if ((await waitUntilDrawn(second, 10000)) === null) return fail('a second tab never showed the window');
    const again = talkersChatterWriter(await rowAreas());
    if (!again) return fail('the monitor lost the writer\'s row once a second tab opened');
  } finally {
    await browser.close();
  }
}

main().catch((error) => fail(error.stack));
