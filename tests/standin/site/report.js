// Shared by the stand-in pages: every observation goes to the server as one JSON POST to /report,
// where the tests read it back from the log.
"use strict";

const tallygrove = (() => {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  const pageId = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");

  function report(event, fields = {}) {
    const body = JSON.stringify({ event, page_id: pageId, ...fields });
    // keepalive lets a report sent just before the page goes away still reach the server.
    fetch("/report", {
      method: "POST",
      keepalive: true,
      headers: { "Content-Type": "application/json" },
      body,
    }).catch(() => {});
  }

  function reportLoad(extra = {}) {
    report("load", {
      href: location.href,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      devicePixelRatio: window.devicePixelRatio,
      userAgent: navigator.userAgent,
      cookie: document.cookie,
      ...extra,
    });
  }

  function onLoad(callback) {
    if (document.readyState === "complete") callback();
    else window.addEventListener("load", callback, { once: true });
  }

  return { pageId, report, reportLoad, onLoad };
})();
