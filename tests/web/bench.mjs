// Measures the playground in headless Chromium, on this machine, against
// its targets: how soon the page is usable, the size of the engine, the
// time to run a script and draw it, to add a key to a large set, to step,
// and whether a set of 10^5 keys holds up the page. Each figure is the
// median of several rounds, each in a fresh page.
//
//   node tests/web/bench.mjs <index.html> [--rounds N]
//
// (scripts/playground --bench runs it.)
import fs from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";

import {findChromium, launch} from "./browser.mjs";

const pageFile = process.argv[2];
const rounds = Number(process.argv[process.argv.indexOf("--rounds") + 1]) || 5;
if (!pageFile || !fs.existsSync(pageFile)) {
  console.error("bench: give the built page, index.html");
  process.exit(2);
}
const chromium = findChromium();
if (!chromium) {
  console.error("bench: Chromium is not installed (nor named by JOINERY_CHROMIUM)");
  process.exit(1);
}
const puppeteer = (await import("puppeteer-core")).default;
const browser = await launch(puppeteer, chromium);
const url = pathToFileURL(pageFile).href;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// A random permutation of 1..n, the same every time.
function shuffled(n, seed = 1) {
  const keys = Array.from({length: n}, (_, i) => i + 1);
  let state = seed;
  for (let i = n - 1; i > 0; --i) {
    state = (state * 1103515245 + 12345) % 2147483648;
    const j = state % (i + 1);
    [keys[i], keys[j]] = [keys[j], keys[i]];
  }
  return keys;
}

// One hundred statements: a set of 200 keys, and 99 updates of it and of
// the sets they make.
function hundredStatements() {
  const lines = [`s0 = [${shuffled(200, 7).join(" ")}]`];
  for (let i = 1; i < 100; ++i) {
    const kind = i % 4;
    if (kind === 0) lines.push(`s${i} = union s${i - 1} s${Math.max(0, i - 5)}`);
    else if (kind === 1) lines.push(`s${i} = add s${i - 1} ${1000 + i} ${2000 + i}`);
    else if (kind === 2) lines.push(`s${i} = remove s${i - 1} ${i} ${i + 100}`);
    else lines.push(`s${i} = diff s${i - 1} s${Math.max(0, i - 7)}`);
  }
  return lines.join("\n") + "\n";
}

async function fresh() {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 900});
  await page.goto(url);
  await page.evaluate(() => window.playground.ready);
  return page;
}

// The wall time of `work` in the page, in milliseconds.
async function timed(page, work, ...args) {
  return page.evaluate(async (body, values) => {
    const run = new Function(`return (${body})`)();
    const started = performance.now();
    await run(...values);
    return performance.now() - started;
  }, work.toString(), args);
}

const figures = [];
function report(name, values, target, unit = "ms") {
  const m = median(values);
  figures.push({name, median: m, target, unit, ok: target === undefined || m <= target});
  console.error(`  ${name}: ${m.toFixed(1)} ${unit}`);
}

console.error(`measuring the playground in ${await browser.version()}, ${rounds} rounds`);

// The page usable: the engine ready and the example run and drawn.
{
  const usable = [];
  for (let i = 0; i < rounds; ++i) {
    const page = await fresh();
    usable.push(await page.evaluate(() => window.playground.timings.usable));
    await page.close();
  }
  report("page usable after load", usable, 1000);
}

// Sizes: the page, and the engine in it (the module and its WebAssembly,
// which it holds as base64).
{
  const page = fs.readFileSync(pageFile, "latin1");
  const engine = /<script type="text\/plain" id="engine">([\s\S]*?)<\/script>/.exec(page)[1];
  const wasm = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(engine);
  const wasmBytes = wasm ? Buffer.from(wasm[1], "base64").length : 0;
  const glue = engine.length - (wasm ? wasm[0].length : 0);
  figures.push({name: "wasm and its JavaScript (wasm as binary)", median: (wasmBytes + glue) / 1e6, target: 1.5,
                unit: "MB", ok: (wasmBytes + glue) / 1e6 <= 1.5});
  figures.push({name: "the whole page, index.html (wasm as base64)", median: page.length / 1e6, unit: "MB", ok: true});
}

const page = await fresh();

// A 100-statement script run and its last step drawn.
{
  const script = hundredStatements();
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    times.push(await timed(page, (text) => window.playground.run({text, keysOnly: false, trace: true}), script));
  }
  report("100 statements run, last step drawn", times, 200);
  // Stepping back and forth through its steps, each drawn when first shown.
  const steps = [];
  for (let i = 0; i < rounds * 4; ++i) {
    steps.push(await timed(page, (n) => window.playground.go(n), 98 - (i % 8)));
  }
  report("a step (back or forth)", steps, 50);
}

// One key added to a set of 10^4 keys, and drawn again: the keys field
// with one key more, run again.
{
  const keys = shuffled(10000, 3).join(" ");
  await page.evaluate((text) => window.playground.run({text, keysOnly: true}), keys);
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    times.push(await timed(page, (text) => window.playground.run({text, keysOnly: true}), `${keys} ${20000 + i}`));
  }
  report("one key added to 10^4 keys, drawn again", times, 100);
}

// 10^5 keys: the longest stretch the page's own thread is held while they
// are inserted and drawn, and whether the page says it is at work.
{
  const keys = shuffled(100000, 5).join(" ");
  const held = [];
  const total = [];
  for (let i = 0; i < Math.min(rounds, 3); ++i) {
    const measured = await page.evaluate(async (text) => {
      let longest = 0;
      const watch = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
      });
      watch.observe({type: "longtask"});
      let busySeen = false;
      const busy = document.getElementById("busy");
      const look = setInterval(() => { busySeen ||= !busy.hidden; }, 10);
      // Frames keep coming while the worker works: count the gaps.
      let last = performance.now();
      let gap = 0;
      let frames = true;
      const frame = () => {
        const now = performance.now();
        gap = Math.max(gap, now - last);
        last = now;
        if (frames) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      const started = performance.now();
      await window.playground.run({text, keysOnly: true});
      const took = performance.now() - started;
      frames = false;
      clearInterval(look);
      await new Promise((resolve) => setTimeout(resolve, 100));
      watch.disconnect();
      return {longest, took, busySeen, gap};
    }, keys);
    held.push(Math.max(measured.longest, measured.gap));
    total.push(measured.took);
    if (!measured.busySeen) console.error("  10^5 keys: the page showed no sign of work");
  }
  report("10^5 keys: longest the page is held", held);
  report("10^5 keys: inserted and shown", total);
}

await page.close();
await browser.close();

const width = Math.max(...figures.map((f) => f.name.length));
console.log(`${"measure".padEnd(width)}  ${"median".padStart(10)}  target`);
for (const f of figures) {
  const value = f.unit === "MB" ? f.median.toFixed(3) : f.median.toFixed(1);
  const target = f.target === undefined ? "" : `<= ${f.target} ${f.unit}${f.ok ? "" : "  MISSED"}`;
  console.log(`${f.name.padEnd(width)}  ${`${value} ${f.unit}`.padStart(10)}  ${target}`);
}
process.exit(figures.every((f) => f.ok) ? 0 : 1);
