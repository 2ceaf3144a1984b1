// The application page's probes: what input and drags reach the page, and that it is still alive.
"use strict";

document.getElementById("page-id").textContent = tallygrove.pageId;

// Each load reports the note an earlier page left in localStorage, then leaves its own: a test can
// end the program right after "note-stored" and see in the next run's load whether it was kept.
const NOTE_KEY = "tallygrove_note";
tallygrove.onLoad(() => {
  tallygrove.reportLoad({ stored_note: localStorage.getItem(NOTE_KEY) });
  localStorage.setItem(NOTE_KEY, tallygrove.pageId);
  tallygrove.report("note-stored", { note: localStorage.getItem(NOTE_KEY) });
});

function viewportState() {
  return {
    innerWidth: window.innerWidth,
    devicePixelRatio: window.devicePixelRatio,
    visualViewportScale: window.visualViewport ? window.visualViewport.scale : null,
  };
}

window.addEventListener("keydown", (e) => {
  tallygrove.report("keydown", {
    key: e.key,
    code: e.code,
    ctrlKey: e.ctrlKey,
    shiftKey: e.shiftKey,
    altKey: e.altKey,
    metaKey: e.metaKey,
    ...viewportState(),
  });
});

window.addEventListener("wheel", (e) => {
  tallygrove.report("wheel", {
    ctrlKey: e.ctrlKey,
    deltaY: e.deltaY,
    innerWidth: window.innerWidth,
    devicePixelRatio: window.devicePixelRatio,
  });
}, { passive: true });

// By default drags are only observed, never accepted: calling preventDefault would stop the
// engine's own handling of a dropped file, and the tests need to see what the program does with it.
// Served with --accept-drops, the page takes drops itself, as an application with a drop zone
// would; only then does the engine deliver the drop event to the page.
const acceptDrops = document.documentElement.hasAttribute("data-accept-drops");
let dragoverSeen = false;
function reportDrag(e) {
  if (acceptDrops) e.preventDefault();
  if (e.type === "dragenter") dragoverSeen = false;
  if (e.type === "dragover") {
    if (dragoverSeen) return;  // It fires continuously while the pointer rests over the page.
    dragoverSeen = true;
  }
  const dt = e.dataTransfer;
  tallygrove.report(e.type, {
    types: dt ? Array.from(dt.types) : [],
    files: dt ? Array.from(dt.files, (f) => f.name) : [],
  });
}
for (const type of ["dragenter", "dragover", "dragleave", "drop"]) {
  window.addEventListener(type, reportDrag);
}

setInterval(() => tallygrove.report("alive"), 500);
