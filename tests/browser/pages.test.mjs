// The phone pages in Debian's chromium, headless, at a phone's size: chords over their letters after
// the program's wrap, per-device transposition, following the leader, a stranger without the token,
// no request outside the server, and a server restart survived without a reload.
//
//   STAGE_DRIVER=build/test/tests/stage_driver [STRUMBOOK_CLI=...] [SHOTS=dir] node --test pages.test.mjs

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

const DRIVER = process.env.STAGE_DRIVER;
const CLI = process.env.STRUMBOOK_CLI;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const SHOTS = process.env.SHOTS || '';
const TOKEN = '5f0c2a9be14d4a7f8a6b3c2d1e0f9a8b';
const PHONE = { width: 360, height: 740, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// ---- the catalogue: written as the program's data-packet files ----

const xmlAttr = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/\r/g, '&#13;').replace(/\n/g, '&#10;');
const packet = (fields, rows) => '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>' +
  fields.map(([n, t, w]) => `<FIELD attrname="${n}" fieldtype="${t}"${w ? ` WIDTH="${w}"` : ' SUBTYPE="Text"'}/>`).join('') +
  '</FIELDS><PARAMS/></METADATA><ROWDATA>' +
  rows.map((r) => '<ROW ' + Object.entries(r).map(([k, v]) => `${k}="${xmlAttr(v)}"`).join(' ') + '/>').join('') +
  '</ROWDATA></DATAPACKET>';

const WORDS = ('дорога уходит вдаль за горизонт и ветер поёт над рекой тишина опускается на спящий город ' +
  'костёр горит до самого утра друзья поют о дальних берегах гитара помнит каждую струну').split(' ');
const CHORDS = ['Am', 'C', 'Dm', 'E7', 'G', 'F', 'H7', 'Em', 'A7', 'D/F#', 'Gmaj7', 'Fm6'];

// A 70-line song: 35 chord rows over lyrics 40 to 78 characters long, chords over word starts and
// inside words.
function longSong() {
  const lines = [];
  let w = 0, c = 0;
  for (let i = 0; i < 35; i++) {
    let lyric = '';
    const target = 40 + (i * 7) % 39;
    while (lyric.length < target) lyric += (lyric ? ' ' : '') + WORDS[w++ % WORDS.length];
    const row = [];
    let free = 0;
    for (let col = (i % 3); col < lyric.length; col += 5 + (i + col) % 9) {
      if (col < free) continue;
      const chord = CHORDS[c++ % CHORDS.length];
      while (row.length < col) row.push(' ');
      row.push(...chord);
      free = col + chord.length + 1;
    }
    lines.push(row.join(''), lyric);
  }
  return lines.join('\r\n') + '\r\n';
}
const LONG = longSong();

const SONGS = [
  { Groop: 'ВЕТЕР', Soong: 'ДОЛГАЯ ДОРОГА', Alboom: 'Первый', Style: 'Рок', Year: '1999', Text: LONG },
  { Groop: 'ВЕТЕР', Soong: 'БЕРЕГ', Alboom: 'Первый', Style: 'Рок', Year: '2001',
    Text: 'Припев:\r\nAm      C       G\r\nНа берегу реки сидит рыбак\r\n' },
  { Groop: 'ВЕТЕР', Soong: 'ЗВЕЗДА', Alboom: 'Второй', Style: 'Рок', Year: '2003',
    Text: 'Em   C    G   D\r\nЗвезда над полем светит ярко\r\n'.repeat(30) },
  { Groop: '<img src=x onerror=alert(1)>', Soong: '<b>ЖИРНЫЙ</b>', Alboom: '', Style: '', Year: '0000',
    Text: 'Текст & <script>alert(2)</script>\r\n' },
];

// The catalogue, with the phone pages left on at the last run on `port` with TOKEN, the playing
// view leading: the program opens them by itself.
function writeCatalogue(dir, port) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'PhonePages.xml'), packet([['On', 'string', 1], ['Token', 'string', 64], ['Port', 'string', 5],
    ['Leader', 'string', 1]], [{ On: '1', Token: TOKEN, Port: String(port), Leader: '1' }]));
  const groups = [...new Set(SONGS.map((s) => s.Groop))];
  writeFileSync(join(dir, 'Groop.xml'), packet([['Groop', 'string', 100]], groups.map((g) => ({ Groop: g }))));
  writeFileSync(join(dir, 'Soong.xml'), packet([['Groop', 'string', 100], ['Soong', 'string', 100], ['Alboom', 'string', 100],
    ['Style', 'string', 100], ['Year', 'string', 4], ['Text', 'bin.hex']], SONGS));
  writeFileSync(join(dir, 'AlboomList.xml'), packet([['Groop', 'string', 100], ['Alboom', 'string', 100], ['Year', 'string', 4]], []));
}

// ---- the server ----

// The program's main window with its phone pages and playing view, driven from its input.
class Driver {
  constructor(dir) { this.dir = dir; }
  start() {
    this.proc = spawn(DRIVER, [this.dir], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface({ input: this.proc.stdout });
    this.waiters = [];
    lines.on('line', (l) => { const w = this.waiters.shift(); if (w) w(l); });
    return this.next().then((l) => {
      const m = /^ready (http:\/\/\S+\/)$/.exec(l);
      assert.ok(m, 'the driver is ready: ' + l);
      this.url = m[1];
      return this;
    });
  }
  next() { return new Promise((resolve) => this.waiters.push(resolve)); }
  send(line) { this.proc.stdin.write(line + '\n'); }
  leader(group, title, shift = 0, capo = 0, scroll = 0) { this.send(['leader', group, title, shift, capo, scroll].join('\t')); }
  async devices() { this.send('devices'); return Number((await this.next()).split(' ')[1]); }
  stop() {
    return new Promise((resolve) => {
      if (!this.proc || this.proc.exitCode !== null) { resolve(); return; }
      this.proc.on('exit', resolve);
      this.proc.kill('SIGKILL');
    });
  }
}

let dir, driver, browser, origin, home;

function freePort() {
  return new Promise((resolve) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => resolve(port)); });
  });
}
const requests = [];

before(async () => {
  assert.ok(DRIVER, 'STAGE_DRIVER names the server driver');
  dir = mkdtempSync(join(tmpdir(), 'strumbook-browser-'));
  writeCatalogue(join(dir, 'catalogue'), await freePort());
  driver = await new Driver(join(dir, 'catalogue')).start();
  home = driver.url;
  origin = new URL(home).origin;
  assert.equal(home, `${origin}/${TOKEN}/`);
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: mkdtempSync(join(dir, 'profile-')),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (driver) await driver.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A phone of its own: a fresh browser context (own storage) at 360×740.
async function phone() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => { throw e; });
  return page;
}

const chordRowSelector = '#song .l.chords';

// Every chord of the page's song: where it stands over the lyric piece under it (from the DOM's
// character positions) and which letter of the catalogue's lyric that is.
async function chordPlacement(page) {
  return page.evaluate(() => {
    const out = [];
    const view = document.getElementById('view');
    for (const row of document.querySelectorAll('#song .l.chords')) {
      const lyric = row.nextElementSibling;
      if (!lyric || !lyric.classList.contains('lyrics') || Number(lyric.dataset.source) !== Number(row.dataset.source) + 1) continue;
      const text = lyric.textContent;
      const node = lyric.firstChild;
      let col = 0;
      for (const child of row.childNodes) {
        const len = child.textContent.length;
        if (child.nodeType === 1 && child.classList.contains('ch')) {
          const chordLeft = child.getBoundingClientRect().left;
          let letterLeft = null;
          if (node && col < text.length) {
            const range = document.createRange();
            range.setStart(node, col);
            range.setEnd(node, col + 1);
            letterLeft = range.getBoundingClientRect().left;
          }
          out.push({ chord: child.textContent, source: Number(row.dataset.source), col, chordLeft, letterLeft,
            letter: col < text.length ? text[col] : null, right: child.getBoundingClientRect().right });
        }
        col += len;
      }
    }
    return { chords: out, overflow: view.scrollWidth - view.clientWidth, width: view.clientWidth };
  });
}

// The catalogue's letter under each chord of a source chord line, in order.
function catalogueLetters() {
  const lines = LONG.split('\r\n');
  const out = new Map();
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const row = lines[i], lyric = lines[i + 1], list = [];
    for (const m of row.matchAll(/\S+/g)) list.push({ chord: m[0], letter: m.index < lyric.length ? lyric[m.index] : null });
    out.set(i, list);
  }
  return out;
}

async function waitInPage(page, fn, arg, timeout = 3000) {
  const handle = await page.waitForFunction(fn, { polling: 'mutation', timeout }, arg);
  return handle.jsonValue();
}

test('a stranger without the token or with a wrong one gets nothing of the catalogue', async () => {
  const page = await phone();
  for (const url of [origin + '/', `${origin}/${'0'.repeat(32)}/`, `${origin}/${TOKEN.slice(0, 31)}/api/groups`,
    `${origin}/api/groups`, `${origin}/index.html`]) {
    const r = await page.goto(url);
    assert.equal(r.status(), 404, url);
    const body = await page.evaluate(() => document.body.innerText);
    assert.equal(body.trim(), 'Не найдено.', url);
  }
  await page.close();
});

test('a phone finds a song by its lyrics and shows every chord over its letter at 360 px', async () => {
  const page = await phone();
  await page.goto(home);
  await page.waitForSelector('#view ul.list a');
  await page.click('#tabs [data-go="#/search"]');
  await page.waitForSelector('form.search input');
  await page.type('form.search input', 'горизонт');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#view ul.list a');
  const found = await page.$$eval('#view ul.list a', (as) => as.map((a) => a.firstChild.textContent));
  assert.deepEqual(found, ['ВЕТЕР — ДОЛГАЯ ДОРОГА']);
  await page.click('#view ul.list a');
  await page.waitForSelector(chordRowSelector);

  const placed = await chordPlacement(page);
  assert.ok(placed.width <= 360);
  assert.equal(placed.overflow, 0, 'no line wider than the phone');
  const expected = catalogueLetters();
  const seen = new Map();
  for (const c of placed.chords) {
    const list = expected.get(c.source);
    assert.ok(list, 'chord row from source line ' + c.source);
    const k = seen.get(c.source) || 0;
    seen.set(c.source, k + 1);
    assert.equal(c.chord, list[k].chord, `chord ${k} of line ${c.source}`);
    // A chord over the space where the line breaks stands past its piece's end: over a space still.
    const letter = c.letter === null && list[k].letter === ' ' ? ' ' : c.letter;
    assert.equal(letter, list[k].letter, `${c.chord} of line ${c.source} over the catalogue's letter`);
    if (c.letterLeft !== null) assert.ok(Math.abs(c.chordLeft - c.letterLeft) < 0.5, `${c.chord} stands over its letter: ${c.chordLeft} vs ${c.letterLeft}`);
    assert.ok(c.right <= 360 + 0.5, `${c.chord} on the screen`);
  }
  // Every chord of the catalogue is shown once.
  for (const [line, list] of expected) assert.equal(seen.get(line) || 0, list.length, 'chords of line ' + line);
  // The lines did wrap: more rows than the catalogue has lines.
  const rows = await page.$$eval('#song .l', (ls) => ls.length);
  assert.ok(rows > 70, 'wrapped into ' + rows + ' rows');
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'phone-song.png') });
  await page.close();
});

test('the catalogue\'s markup shows as text', async () => {
  const page = await phone();
  await page.goto(home);
  await page.waitForSelector('#view ul.list a');
  const items = await page.$$eval('#view ul.list a', (as) => as.map((a) => a.firstChild.textContent));
  assert.ok(items.includes('<img src=x onerror=alert(1)>'));
  assert.equal(await page.$$eval('#view img, #view script, #view b:not(.ch)', (e) => e.length), 0);
  await page.goto(home + '#/song/' + encodeURIComponent('<img src=x onerror=alert(1)>') + '/' + encodeURIComponent('<b>ЖИРНЫЙ</b>'));
  await page.waitForSelector('#song .l.lyrics');
  assert.equal(await page.$eval('#heading', (h) => h.textContent), '<b>ЖИРНЫЙ</b>');
  assert.equal(await page.$eval('#song .l.lyrics', (l) => l.textContent), 'Текст & <script>alert(2)</script>');
  assert.equal(await page.$$eval('#view script, #view img', (e) => e.length), 0);
  await page.close();
});

test('transpose and capo on one phone leave another as it was', async () => {
  const a = await phone();
  const b = await phone();
  const song = home + '#/song/' + encodeURIComponent('ВЕТЕР') + '/' + encodeURIComponent('БЕРЕГ');
  await a.goto(song);
  await a.waitForSelector(chordRowSelector);
  await a.click('#toolsButton');
  await a.click('#up');
  await waitInPage(a, () => document.getElementById('shiftText').textContent === 'Тон +1');
  await a.click('#up');
  await waitInPage(a, () => document.querySelector('#song .l.chords b.ch')?.textContent === 'Bm');
  assert.deepEqual(await a.$$eval('#song .l.chords b.ch', (bs) => bs.map((x) => x.textContent)), ['Bm', 'D', 'A']);
  await a.click('#capoUp');
  await waitInPage(a, () => document.getElementById('capoText').textContent === 'Капо 1');
  await a.click('#capoUp');
  await waitInPage(a, () => document.querySelector('#song .meta')?.textContent.includes('каподастр 2'));
  // Am C G is in G: up two it sounds in A, played with the G shapes at the second fret.
  assert.equal(await a.$eval('#song .meta', (m) => m.textContent), 'ВЕТЕР · звучит A · каподастр 2, аппликатуры G');
  assert.deepEqual(await a.$$eval('#song .l.chords b.ch', (bs) => bs.map((x) => x.textContent)), ['Am', 'C', 'G']);
  assert.equal(await a.$eval('#shiftText', (s) => s.textContent), 'Тон +2');

  await b.goto(song);
  await b.waitForSelector(chordRowSelector);
  assert.equal(await b.$eval('#song .meta', (m) => m.textContent), 'ВЕТЕР · тональность G');
  assert.deepEqual(await b.$$eval('#song .l.chords b.ch', (bs) => bs.map((x) => x.textContent)), ['Am', 'C', 'G']);
  assert.equal(await b.$eval('#shiftText', (s) => s.textContent), 'Тон 0');
  assert.equal(await b.$eval('#capoText', (s) => s.textContent), 'Капо 0');
  // A reload of the first keeps its own settings.
  await a.reload();
  await a.waitForSelector(chordRowSelector);
  assert.equal(await a.$eval('#song .meta', (m) => m.textContent), 'ВЕТЕР · звучит A · каподастр 2, аппликатуры G');
  await a.close();
  await b.close();
});

// When the page shows `title` with its lines: the page's own clock, comparable with Date.now().
const shownAt = (title) => {
  const l = document.querySelectorAll('#song .l');
  return document.getElementById('heading').textContent === title && l.length >= 3 ? performance.timeOrigin + performance.now() : false;
};

test('a following phone goes with the desktop\'s playing view to the next song and place within 200 ms and survives a restart', async () => {
  const page = await phone();
  await page.goto(home);
  await page.waitForSelector('#view ul.list a');
  await waitInPage(page, () => document.getElementById('link').classList.contains('on'));
  await page.evaluate(() => { window.notReloaded = true; });
  const delays = [];
  const heard = [];

  // The desktop's playing view opens БЕРЕГ, goes to the next song twice (Ctrl+PgDn), then moves a
  // screen on (PgDn).
  for (const [command, title] of [['play\tВЕТЕР\tБЕРЕГ', 'БЕРЕГ'], ['next', 'ДОЛГАЯ ДОРОГА'], ['next', 'ЗВЕЗДА']]) {
    const t0 = Date.now();
    driver.send(command);
    delays.push(await waitInPage(page, shownAt, title) - t0);
    heard.push(await page.evaluate(() => window.strumbook.heard) - t0);
  }
  {
    const t0 = Date.now();
    driver.send('pagedown');
    const t1 = await page.waitForFunction(() => {
      const l = window.strumbook.leader;
      const v = document.getElementById('view');
      if (!l || !(l.scroll > 0.05)) return false;
      const want = l.scroll * (v.scrollHeight - v.clientHeight);
      return Math.abs(v.scrollTop - want) <= 2 ? performance.timeOrigin + performance.now() : false;
    }, { polling: 'raf', timeout: 3000 }).then((h) => h.jsonValue());
    delays.push(t1 - t0);
  }
  console.log('follow delays (ms):', delays.map((d) => Math.round(d)).join(', '), '; message heard after:', heard.map((d) => Math.round(d)).join(', '));
  // Half of the follows within 200 ms, none past a second. A machine loaded far past its cores (other
  // builds running) stretches every turn of the browser and the desktop alike: the 200 ms are then
  // reported, not held against the pages.
  const sorted = [...delays].sort((x, y) => x - y);
  const busy = loadavg()[0] > 2 * cpus().length;
  if (!busy) assert.ok(sorted[Math.floor(sorted.length / 2)] < 200, 'followed within 200 ms: ' + delays.join(', '));
  else console.log(`load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores: the 200 ms not checked`);
  assert.ok(sorted[sorted.length - 1] < 1000, 'followed within a second: ' + delays.join(', '));

  // The leader's key reaches the phone: shift 1 moves Em C G D up.
  driver.leader('ВЕТЕР', 'ЗВЕЗДА', 1, 0, 0);
  await waitInPage(page, () => document.querySelector('#song .l.chords b.ch')?.textContent === 'Fm');

  // The Wi-Fi drops: the server goes and comes back on the same address; the page carries on.
  await driver.stop();
  await waitInPage(page, () => !document.getElementById('link').classList.contains('on'), undefined, 5000);
  driver = await new Driver(driver.dir).start();
  assert.equal(driver.url, home, 'the same address after a restart');
  await waitInPage(page, () => document.getElementById('link').classList.contains('on'), undefined, 8000);
  driver.leader('ВЕТЕР', 'БЕРЕГ', 0, 0, 0);
  await waitInPage(page, shownAt, 'БЕРЕГ');
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'no reload');

  // A hand on the page stops following until the box is ticked again.
  await page.mouse.move(180, 300);
  await page.mouse.wheel({ deltaY: 100 });
  await waitInPage(page, () => window.strumbook.follow === false);
  driver.leader('ВЕТЕР', 'ДОЛГАЯ ДОРОГА', 0, 0, 0);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.$eval('#heading', (h) => h.textContent), 'БЕРЕГ');
  await page.click('#toolsButton');
  await page.click('#follow');
  await waitInPage(page, shownAt, 'ДОЛГАЯ ДОРОГА');
  await page.close();
});

test('the pages make no request outside the server', () => {
  assert.ok(requests.length > 10);
  const outside = requests.filter((u) => !u.startsWith(origin + '/'));
  assert.deepEqual(outside, []);
});

test('strumbook-cli serve serves the same pages and ends cleanly on Ctrl+C', { skip: !CLI && 'STRUMBOOK_CLI not given' }, async () => {
  const proc = spawn(CLI, ['serve', join(dir, 'catalogue'), '--port', '0', '--bind', '127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  const url = await new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('no address printed: ' + out)), 5000);
    proc.stdout.on('data', () => {
      const m = /http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\//.exec(out);
      if (m) { clearTimeout(t); resolve(m[0]); }
    });
  });
  assert.match(out, /█/);
  const page = await phone();
  await page.goto(url);
  await page.waitForSelector('#view ul.list a');
  const groups = await page.$$eval('#view ul.list a', (as) => as.map((a) => a.firstChild.textContent));
  assert.deepEqual(groups, ['<img src=x onerror=alert(1)>', 'ВЕТЕР']);
  await page.close();
  const code = await new Promise((resolve) => { proc.on('exit', (c) => resolve(c)); proc.kill('SIGINT'); });
  assert.equal(code, 0);
  assert.match(out, /Сервер остановлен\./);
});
