#include "engines/webview2/webview2_bridge_script.h"

#include <nlohmann/json.hpp>

namespace tallygrove::shell {
namespace {

// The page's own functions are taken once, before any of its scripts runs,
// so that a page that replaces them later sees no key through them.
constexpr char script_body[] = R"JS(
  const webview = self.chrome && self.chrome.webview;
  if (!webview || Object.getOwnPropertyDescriptor(self, "__TALLYGROVE_BRIDGE__")) return;
  const post = webview.postMessage.bind(webview);
  const send = self.fetch.bind(self);
  const stringify = JSON.stringify, parse = JSON.parse, encode = encodeURIComponent, text = String;
  const isView = ArrayBuffer.isView, SomePromise = Promise, Buffer = ArrayBuffer;
  const waiting = new Map();
  let last = 0;
  // As on Linux: beyond this many unanswered calls, the next is refused at once.
  const mostWaiting = 10000;
  webview.addEventListener("message", (event) => {
    const answer = event.data;
    if (!answer || typeof answer !== "object" || answer.tallygroveBridge !== true) return;
    const call = waiting.get(answer.id);
    if (!call) return;
    waiting.delete(answer.id);
    if (answer.ok) call.resolve(answer.value);
    else call.reject(text(answer.value));
  });
  const nameOf = (value) => { try { return text(value); } catch (e) { return ""; } };
  const overProtocol = (name, body, type, resolve, reject) => {
    send(address, {
      method: "POST", mode: "cors", credentials: "omit", cache: "no-store",
      headers: { "Tallygrove-Bridge-Key": key, "Tallygrove-Bridge-Command": encode(name), "Content-Type": type },
      body,
    }).then((response) => response.text().then((answer) => {
      if (!response.ok) { reject(answer); return; }
      let value;
      try { value = parse(answer); } catch (e) { value = undefined; }
      resolve(value);
    })).catch(() => {});
  };
  const invoke = function (name, args) {
    name = arguments.length > 0 ? nameOf(name) : "undefined";
    return new SomePromise((resolve, reject) => {
      if (waiting.size > mostWaiting) {
        reject("Too many bridge requests are waiting; try again later.");
        return;
      }
      if (args instanceof Buffer || isView(args)) {
        overProtocol(name, args, "application/octet-stream", resolve, reject);
        return;
      }
      let json;
      try { json = args === undefined ? "null" : stringify(args); } catch (e) {
        reject("invalid arguments: " + text(e && e.message));
        return;
      }
      if (json === undefined) json = "null";
      if (json.length > limit) {
        overProtocol(name, json, "application/json", resolve, reject);
        return;
      }
      const id = ++last;
      waiting.set(id, { resolve, reject });
      post({ tallygroveBridge: true, key, id, name, args: json });
    });
  };
  const bridge = {};
  Object.defineProperty(bridge, "invoke", { value: invoke, enumerable: true });
  // Neither writable nor configurable, as on Linux.
  Object.defineProperty(self, "__TALLYGROVE_BRIDGE__", { value: bridge });
)JS";

}

std::string bridge_bootstrap_script(std::string const& key, std::string const& protocol_address,
    std::size_t message_limit)
{
    // JSON texts are script literals; the values need no further escaping.
    return "(() => {\n  \"use strict\";\n  const key = " + nlohmann::json(key).dump()
        + ", address = " + nlohmann::json(protocol_address).dump() + ", limit = " + std::to_string(message_limit)
        + ";" + script_body + "})();\n";
}

}
