// The browser test: the browser build in headless Chromium at 720x1280. The page
// loads and Level_1 starts; a scripted tap presses PLAY and a scripted drag steers
// through the joystick; the screenshot is not blank and shows the HUD; the
// level-start event is in the analytics outbox; after a reload the saved progress
// and settings are read back as they were left.
//
//   node --experimental-websocket web/tools/browser_test.mjs [--build build/web] [--shots DIR]
// Exit 77 (skipped) when there is no browser build or no chromium.
import { existsSync, mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { execFileSync, execSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startServer, startBrowser } from "./cdp.mjs";
import { decodePng, regionStats } from "./png.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const arg = (name, dflt) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : dflt; };
const build = resolve(arg("--build", join(root, "build/web")));
const shots = arg("--shots", "");
const W = 720, H = 1280;

function skip(why) { console.log(`SKIP: ${why}`); process.exit(77); }
if (!existsSync(join(build, "zorelle.html"))) skip(`no browser build in ${build} (make web)`);
try { execSync("command -v chromium", { stdio: "ignore" }); } catch { skip("no chromium (apt-get install chromium)"); }

const failures = [];
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures.push(what); };

// Positions in the scripted-input convention: drawable pixels, origin bottom left.
// PLAY sits in the middle of the start overlay; the joystick takes a finger
// anywhere in the lower part of the screen.
const PLAY = { x: W / 2, y: Number(arg("--play-y", 0.42 * H)) };
const STICK = { x: W / 2, y: 0.22 * H };

async function readFile(page, path) {
  return page.eval(`(() => { try { return Array.from(FS.readFile(${JSON.stringify(path)})); } catch (e) { return null; } })()`);
}

// The prefs table of the page's prefs.db (and its WAL), read by the host's SQLite.
async function prefs(page) {
  const dir = mkdtempSync(join(tmpdir(), "zorelle-prefs-"));
  try {
    for (const suffix of ["", "-wal"]) {
      const bytes = await readFile(page, `/data/prefs.db${suffix}`);
      if (bytes) writeFileSync(join(dir, `prefs.db${suffix}`), Buffer.from(bytes));
    }
    if (!existsSync(join(dir, "prefs.db"))) return null;
    const out = execFileSync("python3", ["-c",
      "import sqlite3,sys,json;c=sqlite3.connect(sys.argv[1]);" +
      "print(json.dumps({k:str(v) for k,t,v in c.execute('select key,type,value from prefs')}))",
      join(dir, "prefs.db")]);
    return JSON.parse(out.toString());
  } finally { rmSync(dir, { recursive: true, force: true }); }
}

async function waitFrames(page, n, ms = 30000) {
  const start = await page.eval("window.zorelle.frames");
  await page.waitFor(`window.zorelle.frames >= ${start + n}`, ms, `${n} more frames`);
}

async function push(page, lines) {
  const rc = await page.eval(`Module.ccall("zr_web_push_input", "number", ["string"], [${JSON.stringify(lines)}])`);
  if (rc !== 0) throw new Error(`the page refused the scripted input:\n${lines}`);
}

const server = await startServer(build);
const browser = await startBrowser({ width: W, height: H });
const { page } = browser;
try {
  await page.navigate(`${server.origin}/zorelle.html`);
  await page.waitFor("window.zorelle && (window.zorelle.firstFrameMs >= 0 || window.zorelle.errors.length)", 30000, "the first frame");
  const errors = await page.eval("window.zorelle.errors");
  check(errors.length === 0, `the page runs without errors ${errors.length ? JSON.stringify(errors) : ""}`);
  await waitFrames(page, 30);
  check(page.console.some((l) => /Analytics Start1 /.test(l)), "Level_1 starts");
  const startScreen = decodePng(await page.screenshot(""));

  // A tap on PLAY, then a drag on the joystick held for a second.
  await push(page, `1 finger 0 down ${PLAY.x} ${PLAY.y}\n3 finger 0 up ${PLAY.x} ${PLAY.y}`);
  await waitFrames(page, 30);
  const drag = [`1 finger 0 down ${STICK.x} ${STICK.y}`];
  for (let i = 1; i <= 10; i++) drag.push(`${1 + i} finger 0 move ${STICK.x + 8 * i} ${STICK.y + 10 * i}`);
  drag.push(`70 finger 0 up ${STICK.x + 80} ${STICK.y + 100}`);
  await push(page, drag.join("\n"));
  await waitFrames(page, 40);

  const img = decodePng(await page.screenshot(shots ? join(shots, "web_level1.png") : ""));
  // PLAY takes the start overlay away: the middle of the screen changes.
  let differing = 0;
  for (let o = (H / 3) * W * 4; o < (2 * H / 3) * W * 4; o += 4)
    if (Math.abs(img.rgba[o] - startScreen.rgba[o]) + Math.abs(img.rgba[o + 1] - startScreen.rgba[o + 1]) > 48) differing++;
  check(differing > W * H * 0.02, `PLAY and the drag change the screen (${differing} pixels of the middle third)`);
  check(img.width === W && img.height === H, `the screenshot is ${W}x${H} (${img.width}x${img.height})`);
  const whole = regionStats(img, 0, 0, img.width, img.height);
  check(whole.colours > 64, `the screenshot is not blank (${whole.colours} colours)`);
  const hud = regionStats(img, 0, 0, img.width, Math.round(img.height * 0.1));
  check(hud.whiteShare > 0.005, `the HUD's text is in the top band (${(hud.whiteShare * 100).toFixed(2)}% near white)`);

  const outbox = await readFile(page, "/data/analytics/report.jsonl");
  const outboxText = outbox ? Buffer.from(outbox).toString() : "";
  check(/"level_start"/.test(outboxText) && /"level_number":\s*1\b/.test(outboxText),
        "the level-start event of level 1 is in the outbox");

  await page.waitFor("!window.zorelle.dirty && !window.zorelle.syncing", 10000, "the storage write-back");
  const before = await prefs(page);
  check(before && Object.keys(before).length > 0, `prefs.db holds the progress (${before ? Object.keys(before).length : 0} keys)`);

  await page.navigate(`${server.origin}/zorelle.html`);
  await page.waitFor("window.zorelle && (window.zorelle.firstFrameMs >= 0 || window.zorelle.errors.length)", 30000, "the first frame after the reload");
  const after = await prefs(page);
  const changed = Object.keys(before || {}).filter((k) => !after || after[k] !== before[k]);
  check(after && changed.length === 0, `after a reload prefs.db reads back as left${changed.length ? ": " + changed.join(", ") + " differ" : ""}`);
  const outbox2 = await readFile(page, "/data/analytics/report.jsonl");
  check(outbox2 && Buffer.from(outbox2).toString().startsWith(outboxText), "after a reload the outbox keeps its events");
} catch (e) {
  failures.push(String(e.message || e));
  console.log(`FAIL ${e.message || e}`);
} finally {
  if (failures.length || process.env.ZR_WEB_CONSOLE) {
    const seen = new Set();  // a repeated message once
    const lines = page.console.filter((l) => !seen.has(l) && seen.add(l));
    console.log("--- page console (distinct lines, last 60)\n" + lines.slice(-60).join("\n"));
  }
  browser.close();
  server.close();
}
process.exit(failures.length ? 1 : 0);
