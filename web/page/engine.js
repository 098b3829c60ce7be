// The playground's page, part by part: the constants that its parts share,
// the engine in a worker made from the script element that holds it, and
// the state of the page. The parts are joined in one script (assemble.cmake),
// in the order web/CMakeLists.txt lists them, so that each sees what the
// ones before it define.
const $ = (id) => document.getElementById(id);
const example = "# A set, a version with one key more, and their union.\n" +
                "a = [5 3 8 1 4]\nb = add a 7\nu = union a b\n";
const svgNamespace = "http://www.w3.org/2000/svg";
// The drawing's own look, for the discs that move between two steps: a
// red-black record's disc is filled with its colour, its label in white.
const look = {radius: 3.75, font: 3.75, stroke: 0.46875, fill: "#e6e6e6", shared: "#add9e6",
              colours: [null, "#c62828", "#262626"]};
// The scheme choice that runs a script under all four side by side.
const compareAll = "compare";
const animationMs = 420;
// Labels smaller than this many pixels are no longer read: the first
// view of a large picture zooms out no further.
const smallestLabelPx = 10;
const cachedPictures = 24;
// A browser takes seconds to show a picture of more nodes than this, and
// holds the page meanwhile: such a picture is drawn only when asked for.
const largestDrawnAtOnce = 20000;
// Folded as "auto" says: a picture of more nodes than this shows the nodes
// of its first rows, and a mark for each subtree below them.
const foldedAbove = 511;
const autoDepth = 7;

// --- The engine, in a worker made from the script element that holds it.
const worker = new Worker(URL.createObjectURL(new Blob([$("engine").textContent], {type: "text/javascript"})));
const pending = new Map();
let lastId = 0;
let announceReady;
const engineReady = new Promise((resolve) => { announceReady = resolve; });
worker.onmessage = ({data}) => {
  if (data.ready) {
    announceReady(data.ready);
    return;
  }
  const waiting = pending.get(data.id);
  pending.delete(data.id);
  if (data.error !== undefined) {
    waiting.reject(new Error(data.error));
  } else {
    waiting.resolve(data.value);
  }
};
worker.onerror = (event) => setStatus("the engine failed: " + event.message);
function ask(op, args) {
  return new Promise((resolve, reject) => {
    const id = ++lastId;
    pending.set(id, {resolve, reject});
    worker.postMessage({id, op, args});
  });
}

// --- State.
const state = {
  outline: null,   // the run's steps, as the engine gives them
  request: null,   // what was run
  step: -1,        // the step shown
  trace: 0,        // the traced operation shown, and its join
  join: 0,
  generation: 0,   // of the last step asked for: an older answer is dropped
  runs: 0,         // runs finished, with or without an error
  transition: null,  // the last change animated: how many records moved, appeared and left
  view: {x: 0, y: 0, scale: 1},
  shown: [],       // the figures on the stage: {picture, layout, img, element}
};
const pictures = new Map();  // "step:index" -> promise of {bytes, url, layout}
const askedFor = new Set();  // "step:index" of the large pictures asked for
const opened = new Map();    // "step:index" -> the records of the marks opened in that picture
const timings = {};

const elements = {
  script: $("script"), keys: $("keys"), mode: $("mode"), strings: $("strings"), trace: $("trace"),
  scheme: $("scheme"), annotate: $("annotate"), gutter: $("gutter"), errorLine: $("error-line"), error: $("error"), steps: $("steps"),
  stage: $("stage"), viewport: $("viewport"), position: $("position"), status: $("status"), busy: $("busy"),
};

function setStatus(text, busy = false) {
  elements.status.textContent = text;
  elements.busy.hidden = !busy;
}
