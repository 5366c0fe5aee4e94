// A small client of Chromium's DevTools protocol (node's own WebSocket, no npm
// package): starts the static server and a headless Chromium, opens pages, runs
// script in them, takes screenshots. Used by the browser test and the budgets.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

function lineFrom(stream, pattern, what, ms = 20000) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`${what} did not start: ${text.slice(-500)}`)), ms);
    stream.on("data", (d) => {
      text += d.toString();
      const m = text.match(pattern);
      if (m) { clearTimeout(timer); resolve(m); }
    });
  });
}

export async function startServer(dir) {
  const proc = spawn("python3", [join(here, "serve.py"), "--dir", dir, "--port", "0", "--quiet"],
                     { stdio: ["ignore", "pipe", "inherit"] });
  const m = await lineFrom(proc.stdout, /http:\/\/127\.0\.0\.1:(\d+)\//, "the static server");
  return { proc, origin: `http://127.0.0.1:${m[1]}`, close: () => proc.kill() };
}

export async function startBrowser({ width = 720, height = 1280 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "zorelle-chromium-"));
  const proc = spawn(process.env.CHROMIUM || "chromium", [
    "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--ignore-gpu-blocklist", "--no-first-run", "--no-default-browser-check", "--mute-audio",
    "--autoplay-policy=no-user-gesture-required",
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`,
    "--remote-debugging-port=0", "about:blank",
  ], { stdio: ["ignore", "ignore", "pipe"] });
  const m = await lineFrom(proc.stderr, /DevTools listening on (ws:\/\/\S+)/, "chromium");
  const port = new URL(m[1]).port;
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const pageInfo = list.find((t) => t.type === "page");
  const page = await connect(pageInfo.webSocketDebuggerUrl);
  await page.send("Page.enable");
  await page.send("Runtime.enable");
  await page.send("Log.enable");  // the browser's own messages (WebGL's among them)
  await page.send("Emulation.setDeviceMetricsOverride",
                  { width, height, deviceScaleFactor: 1, mobile: true });
  return {
    page,
    close() {
      page.close();
      proc.kill("SIGKILL");
      try { rmSync(profile, { recursive: true, force: true }); } catch {}
    },
  };
}

async function connect(url) {
  const ws = new WebSocket(url);
  await new Promise((res, rej) => { ws.onopen = res; ws.onerror = () => rej(new Error("cannot reach chromium")); });
  let next = 1;
  const waiting = new Map();
  const listeners = [];
  ws.onmessage = (ev) => {
    const msg = JSON.parse(ev.data);
    if (msg.id && waiting.has(msg.id)) {
      const { resolve, reject } = waiting.get(msg.id);
      waiting.delete(msg.id);
      if (msg.error) reject(new Error(msg.error.message)); else resolve(msg.result);
    } else if (msg.method) {
      for (const l of listeners) l(msg);
    }
  };
  const page = {
    console: [],
    send(method, params = {}) {
      const id = next++;
      ws.send(JSON.stringify({ id, method, params }));
      return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
    },
    on(fn) { listeners.push(fn); },
    async eval(expression) {
      const r = await page.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    },
    async waitFor(expression, ms, what) {
      const end = Date.now() + ms;
      for (;;) {
        let v;
        try { v = await page.eval(expression); } catch { v = undefined; }
        if (v) return v;
        if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what || expression}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async navigate(url) {
      const loaded = new Promise((res) => {
        const l = (m) => { if (m.method === "Page.loadEventFired") res(); };
        listeners.push(l);
      });
      await page.send("Page.navigate", { url });
      await loaded;
    },
    async screenshot(path) {
      const r = await page.send("Page.captureScreenshot", { format: "png" });
      const buf = Buffer.from(r.data, "base64");
      if (path) writeFileSync(path, buf);
      return buf;
    },
    close() { ws.close(); },
  };
  page.on((m) => {
    if (m.method === "Runtime.consoleAPICalled")
      page.console.push(m.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
    if (m.method === "Log.entryAdded") page.console.push(`[browser] ${m.params.entry.text}`);
    if (m.method === "Runtime.exceptionThrown")
      page.console.push("exception: " + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
  });
  return page;
}
