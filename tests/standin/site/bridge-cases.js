// Shared by the bridge pages: runs requests through the page bridge and hands each outcome to a
// reporter, which posts it to the server or, from a frame, to the page that holds the frame.
"use strict";

const bridgeCases = (() => {
  async function attempt(name, args) {
    const bridge = window.__TALLYGROVE_BRIDGE__;
    if (!bridge) return { outcome: "no-bridge" };
    try {
      return { outcome: "resolved", value: await bridge.invoke(name, args) };
    } catch (error) {
      // A refusal is a plain string; anything else is reported as what it is.
      return { outcome: "rejected", type: typeof error, value: typeof error === "string" ? error : String(error) };
    }
  }

  // One request per channel: small arguments travel as messages, large or binary ones over the
  // protocol; the names say which.
  const big = (text) => text.repeat(Math.ceil(200000 / text.length));
  const standard = {
    "set_title": ["plugin:window|set_title", { title: "Changed by the page" }],
    "save_window_state": ["plugin:window-state|save_window_state", {}],
    "greet": ["greet", { name: "page" }],
    "greet-large": ["greet", { name: big("page") }],
    "greet-binary": ["greet", new Uint8Array([1, 2, 3, 4])],
    "greet-as-hosted": ["greet", { origin: "https://localhost:8443", url: "https://localhost:8443/" }],
    "window-bare": ["plugin:window", {}],
    "set_title-large": ["plugin:window|set_title", { title: big("Tallygrove") }],
    "fetch_channel": ["plugin:bridge|fetch_channel_data", { id: 7 }],
    "restore_state-no-label": ["plugin:window-state|restore_state", { flags: 70 }],
    "restore_state-unknown-label": ["plugin:window-state|restore_state", { flags: 70, label: "nowhere" }],
    "filename": ["plugin:window-state|filename", {}],
  };

  async function run(labels, report) {
    for (const label of labels) {
      const [name, args] = standard[label];
      report({ label, name, ...(await attempt(name, args)) });
    }
  }

  return { attempt, run };
})();
