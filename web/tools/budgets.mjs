// The browser build's budgets, measured:
//   transfer size: .wasm + .data (+ .js, .html) gzip-compressed, against 8 MB;
//   first frame: ms from the page's navigation to its first game frame in headless
//     Chromium, against 3 s (a fresh profile: nothing cached);
//   frame CPU: ms per browser frame of Level_1 against 2x the native headless frame
//     of the same level (build/release/zorelle, drawing offscreen).
//   node --experimental-websocket web/tools/budgets.mjs [--build build/web] [--native build/release/zorelle]
import { readFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startServer, startBrowser } from "./cdp.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const arg = (name, dflt) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : dflt; };
const build = resolve(arg("--build", join(root, "build/web")));
const native = resolve(arg("--native", join(root, "build/release/zorelle")));
const MB = 1024 * 1024;
let over = 0;
const report = (what, value, limit, unit) => {
  const ok = value <= limit;
  if (!ok) over++;
  console.log(`${ok ? "within" : "OVER  "} ${what}: ${value.toFixed(2)} ${unit} (budget ${limit.toFixed(2)} ${unit})`);
};

let raw = 0, packed = 0;
for (const f of ["zorelle.wasm", "zorelle.data", "zorelle.js", "zorelle.html"]) {
  const bytes = readFileSync(join(build, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length; packed += gz;
  console.log(`  ${f}: ${(bytes.length / MB).toFixed(2)} MB, ${(gz / MB).toFixed(2)} MB gzip`);
}
report("transfer size (gzip)", packed / MB, 8, "MB");

const server = await startServer(build);
const browser = await startBrowser({ width: 720, height: 1280 });
let browserFrame = 0;
try {
  const { page } = browser;
  await page.navigate(`${server.origin}/zorelle.html?args=--scene+Level_1`);
  await page.waitFor("window.zorelle && window.zorelle.firstFrameMs >= 0", 30000, "the first frame");
  report("first frame after page load", (await page.eval("window.zorelle.firstFrameMs")) / 1000, 3, "s");
  // After the start-up frames, 300 frames of the level.
  await page.waitFor("window.zorelle.frames >= 60", 120000, "60 frames");
  const a = await page.eval("[window.zorelle.frames, window.zorelle.frameMsTotal]");
  await page.waitFor(`window.zorelle.frames >= ${a[0] + 300}`, 240000, "300 more frames");
  const b = await page.eval("[window.zorelle.frames, window.zorelle.frameMsTotal]");
  browserFrame = (b[1] - a[1]) / (b[0] - a[0]);
} finally {
  browser.close();
  server.close();
}

if (!existsSync(native)) {
  console.log(`no native build at ${native}: frame CPU not compared (make release)`);
} else {
  // The native frame: the same level headless, drawing offscreen at the same size;
  // the start-up is taken out by running it twice.
  const run = (frames) => {
    const dir = mkdtempSync(join(tmpdir(), "zorelle-budget-"));
    const start = process.hrtime.bigint();
    execFileSync(native, ["--headless", "--scene", "Level_1", "--size", "720x1280", "--frames", String(frames),
                          "--data-dir", dir, "--screenshot", join(dir, "last.png")],
                 { stdio: "ignore", env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" } });
    rmSync(dir, { recursive: true, force: true });
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const nativeFrame = (run(360) - run(60)) / 300;
  console.log(`  native headless frame: ${nativeFrame.toFixed(2)} ms; browser frame: ${browserFrame.toFixed(2)} ms`);
  report("browser frame CPU / native headless frame", browserFrame / nativeFrame, 2, "x");
}
process.exit(over ? 1 : 0);
