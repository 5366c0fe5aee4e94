// The browser screenshots of docs/: Level_1 being played (after the browser
// test's tap on PLAY and drag) and the hub, at 720x1280 in headless Chromium.
//   node --experimental-websocket web/tools/screenshots.mjs [--build build/web]
import { execFileSync } from "node:child_process";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { startServer, startBrowser } from "./cdp.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const i = process.argv.indexOf("--build");
const build = resolve(i > 0 ? process.argv[i + 1] : join(root, "build/web"));
const docs = join(root, "docs");

// Level_1: the browser test takes it on its way.
execFileSync(process.execPath, ["--experimental-websocket", "--no-warnings",
  join(root, "web/tools/browser_test.mjs"), "--build", build, "--shots", docs], { stdio: "inherit" });

const server = await startServer(build);
const browser = await startBrowser({ width: 720, height: 1280 });
try {
  await browser.page.navigate(`${server.origin}/zorelle.html?args=--scene+Hub`);
  await browser.page.waitFor("window.zorelle && window.zorelle.frames >= 90", 30000, "90 frames of the hub");
  await browser.page.screenshot(join(docs, "web_hub.png"));
  console.log(`written ${join(docs, "web_level1.png")} and ${join(docs, "web_hub.png")}`);
} finally {
  browser.close();
  server.close();
}
