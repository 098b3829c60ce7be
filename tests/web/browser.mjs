// Headless Chromium for the playground's tests, driven by puppeteer-core:
// found on PATH or named by JOINERY_CHROMIUM, started with a fresh profile
// and without its background traffic; its screenshots decoded here; and a
// local server for the page, Python's http.server on a free port of the
// loopback address.
import {spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

export function findChromium() {
  const named = process.env.JOINERY_CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH ?? "/usr/bin:/bin").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

export async function launch(puppeteer, executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "joinery-chromium-"));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1"];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath, headless: true, userDataDir: profile, args});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// An RGB image of a PNG that Chromium wrote: 8-bit RGB or RGBA, not
// interlaced.
export function decodePng(png) {
  const bytes = Buffer.from(png);
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) throw new Error("an unexpected PNG");
      channels = colour === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xff;
    }
  }
  return {
    width, height,
    // The mean of the three components, or -1 outside the image.
    gray(x, y) {
      x = Math.round(x);
      y = Math.round(y);
      if (x < 0 || y < 0 || x >= width || y >= height) return -1;
      const i = y * stride + x * channels;
      return Math.round((rows[i] + rows[i + 1] + rows[i + 2]) / 3);
    },
  };
}

// Serves `dir` on 127.0.0.1 at a port the system picks; resolves to
// {url, stop}.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir],
                         {stdio: ["ignore", "pipe", "pipe"]});
    let said = "";
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error("the local server did not start: " + said));
    }, 10000);
    server.on("error", (failure) => {
      clearTimeout(timer);
      reject(failure);
    });
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const found = /port (\d+)/.exec(said);
      if (found) {
        clearTimeout(timer);
        resolve({url: `http://127.0.0.1:${found[1]}/`, stop: () => server.kill()});
      }
    });
    server.stderr.on("data", () => {});  // its request log
  });
}
