// The playground's page: an editor for a script in joinery-draw's language
// (or one field of keys), run by the engine in a worker; the steps of the
// run, one per statement, each drawn by the engine beside the version it
// came from, stepped through with the change between two steps animated;
// the joins of a traced operation; pan and zoom; and the whole script in
// the page's address, so that a link brings it back.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const example = "# A set, a version with one key more, and their union.\n" +
                  "a = [5 3 8 1 4]\nb = add a 7\nu = union a b\n";
  const svgNamespace = "http://www.w3.org/2000/svg";
  // The drawing's own look, for the discs that move between two steps.
  const look = {radius: 3.75, font: 3.75, stroke: 0.46875, fill: "#e6e6e6", shared: "#add9e6"};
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
    marks: $("marks"), gutter: $("gutter"), errorLine: $("error-line"), error: $("error"), steps: $("steps"),
    stage: $("stage"), viewport: $("viewport"), position: $("position"), status: $("status"), busy: $("busy"),
  };

  function setStatus(text, busy = false) {
    elements.status.textContent = text;
    elements.busy.hidden = !busy;
  }

  // --- The editor: line numbers, and the line of an error marked.
  function lineHeight() { return parseFloat(getComputedStyle(elements.script).lineHeight); }
  function renderGutter(badLine = 0) {
    const lines = elements.script.value.split("\n").length;
    elements.gutter.replaceChildren();
    for (let i = 1; i <= lines; ++i) {
      const number = document.createElement("div");
      number.textContent = String(i);
      if (i === badLine) number.className = "bad";
      elements.gutter.append(number);
    }
    elements.gutter.scrollTop = elements.script.scrollTop;
    placeErrorLine();
  }
  let errorAt = null;  // {line, column} of the error shown
  function placeErrorLine() {
    if (!errorAt || state.request?.keysOnly || elements.mode.value !== "script") {
      elements.errorLine.hidden = true;
      return;
    }
    const padding = parseFloat(getComputedStyle(elements.script).paddingTop);
    elements.errorLine.hidden = false;
    elements.errorLine.style.top = `${padding + (errorAt.line - 1) * lineHeight() - elements.script.scrollTop}px`;
  }
  elements.script.addEventListener("input", () => {
    errorAt = null;
    renderGutter();
  });
  elements.script.addEventListener("scroll", () => {
    elements.gutter.scrollTop = elements.script.scrollTop;
    placeErrorLine();
  });

  function showError(error) {
    elements.error.hidden = false;
    elements.error.textContent = error.text;
    errorAt = error.line ? {line: error.line, column: error.column} : null;
    renderGutter(errorAt && elements.mode.value === "script" ? errorAt.line : 0);
    // The caret to the place of the error.
    const field = elements.mode.value === "script" ? elements.script : elements.keys;
    if (errorAt) {
      const lines = field.value.split("\n");
      let offset = 0;
      for (let i = 0; i < errorAt.line - 1 && i < lines.length; ++i) offset += lines[i].length + 1;
      offset += errorAt.column - 1;
      field.focus();
      field.setSelectionRange(offset, offset);
    }
  }
  function hideError() {
    elements.error.hidden = true;
    errorAt = null;
    renderGutter();
  }

  function showMode() {
    const keys = elements.mode.value === "keys";
    $("editor").hidden = keys;
    elements.keys.hidden = !keys;
    placeErrorLine();
  }
  elements.mode.addEventListener("change", showMode);

  // --- The address: the script and its settings in the fragment.
  function fragmentOf(request, step) {
    const fields = new URLSearchParams();
    fields.set(request.keysOnly ? "keys" : "script", request.text);
    if (request.strings) fields.set("strings", "1");
    if (!request.trace) fields.set("trace", "0");
    if ($("fold").value !== "auto") fields.set("fold", $("fold").value);
    if (step >= 0) fields.set("step", String(step + 1));
    return "#" + fields.toString();
  }
  function writeFragment() {
    if (!state.request) return;
    const fragment = fragmentOf(state.request, state.step);
    if (location.hash !== fragment) history.replaceState(null, "", fragment);
  }
  // The request that the address holds, or null.
  function requestInFragment() {
    if (location.hash.length < 2) return null;
    const fields = new URLSearchParams(location.hash.slice(1));
    const keysOnly = fields.has("keys");
    const text = keysOnly ? fields.get("keys") : fields.get("script");
    if (text === null) return null;
    const step = Number.parseInt(fields.get("step") ?? "", 10);
    const fold = fields.get("fold");
    if (fold && [...$("fold").options].some((o) => o.value === fold)) $("fold").value = fold;
    return {
      request: {text, keysOnly, strings: fields.get("strings") === "1", trace: fields.get("trace") !== "0"},
      step: Number.isFinite(step) ? step - 1 : -1,
    };
  }
  function putInEditor(request) {
    elements.mode.value = request.keysOnly ? "keys" : "script";
    if (request.keysOnly) {
      elements.keys.value = request.text;
    } else {
      elements.script.value = request.text;
    }
    elements.strings.checked = request.strings;
    elements.trace.checked = request.trace;
    showMode();
    renderGutter();
  }
  function requestInEditor() {
    const keysOnly = elements.mode.value === "keys";
    return {
      text: keysOnly ? elements.keys.value : elements.script.value,
      keysOnly,
      strings: elements.strings.checked,
      trace: elements.trace.checked,
    };
  }

  // --- Pictures, drawn by the engine when first shown, and kept a while.
  // The rows a picture shows before it folds, 0 for all of them.
  function depthOf(step, index) {
    const asked = $("fold").value;
    if (asked === "all") return 0;
    if (asked !== "auto") return Number(asked);
    return state.outline.steps[step].pictures[index].nodes > foldedAbove ? autoDepth : 0;
  }
  function openedIn(step, index) { return [...(opened.get(`${step}:${index}`) ?? [])].sort((a, b) => a - b); }
  function picture(step, index) {
    const depth = depthOf(step, index);
    const marks = depth === 0 ? [] : openedIn(step, index);
    const key = `${step}:${index}:${depth}:${marks.join(",")}`;
    let made = pictures.get(key);
    if (!made) {
      const which = {step, index, depth, opened: marks};
      made = Promise.all([ask("picture", which), ask("layout", which)]).then(([bytes, layout]) => ({
        bytes, layout, depth, url: URL.createObjectURL(new Blob([bytes], {type: "image/svg+xml"})),
      }));
      pictures.set(key, made);
      while (pictures.size > cachedPictures) {
        const [oldest, dropped] = pictures.entries().next().value;
        pictures.delete(oldest);
        dropped.then((p) => URL.revokeObjectURL(p.url), () => {});
      }
    } else {
      // Most recently used last.
      pictures.delete(key);
      pictures.set(key, made);
    }
    return made;
  }
  function forgetPictures() {
    for (const made of pictures.values()) made.then((p) => URL.revokeObjectURL(p.url), () => {});
    pictures.clear();
    askedFor.clear();
    opened.clear();
  }
  // Whether a picture would draw too many nodes to be shown unasked: at
  // most all of them, and folded at most a full tree of its rows and marks
  // for each version (and for each mark opened).
  function held(step, index) {
    const info = state.outline.steps[step].pictures[index];
    const depth = depthOf(step, index);
    const bound = depth === 0 ? info.nodes
                              : info.versions * (2 ** (depth + 1) - 1) * (1 + openedIn(step, index).length);
    return Math.min(info.nodes, bound) > largestDrawnAtOnce && !askedFor.has(`${step}:${index}`);
  }

  // --- Running.
  function clearSteps() {
    state.step = -1;
    state.generation++;
    elements.stage.replaceChildren();
    $("captions").replaceChildren();
    state.shown = [];
    renderSteps();
    renderTrace();
  }

  async function run(request = requestInEditor(), step = -1) {
    const started = performance.now();
    setStatus("running\u2026", true);
    const outline = await ask("run", request);
    timings.engineRun = performance.now() - started;
    forgetPictures();
    state.request = request;
    if (outline.error) {
      state.outline = null;
      clearSteps();
      showError(outline.error);
      writeFragment();
      setStatus("the script has an error: nothing ran");
      state.runs++;
      return outline;
    }
    hideError();
    state.outline = outline;
    if (outline.steps.length === 0) {
      clearSteps();
      writeFragment();
      setStatus("the script has no statement");
      state.runs++;
      return outline;
    }
    renderSteps();
    const last = outline.steps.length - 1;
    await go(step >= 0 && step <= last ? step : last, {fresh: true});
    timings.run = performance.now() - started;
    state.runs++;
    return outline;
  }

  function renderSteps() {
    elements.steps.replaceChildren();
    const steps = state.outline ? state.outline.steps : [];
    steps.forEach((s, i) => {
      const item = document.createElement("li");
      item.value = s.line;
      item.textContent = s.text;
      item.title = `line ${s.line}: ${s.text}`;
      item.addEventListener("click", () => go(i, {animate: true}));
      elements.steps.append(item);
    });
    updateControls();
  }

  function updateControls() {
    const count = state.outline ? state.outline.steps.length : 0;
    $("back").disabled = state.step <= 0;
    $("forward").disabled = state.step < 0 || state.step >= count - 1;
    $("download").disabled = state.step < 0;
    elements.position.textContent = count === 0 ? "no steps" : `step ${state.step + 1} of ${count}`;
    [...elements.steps.children].forEach((item, i) => item.classList.toggle("current", i === state.step));
    elements.steps.children[state.step]?.scrollIntoView({block: "nearest"});
  }

  // --- Showing a step.
  async function go(step, {animate = false, fresh = false} = {}) {
    if (!state.outline || step < 0 || step >= state.outline.steps.length) return;
    const generation = ++state.generation;
    const started = performance.now();
    const wanted = state.outline.steps[step];
    const nodes = wanted.pictures.reduce((sum, p) => sum + p.nodes, 0);
    if (nodes >= largestDrawnAtOnce / 4) setStatus(`drawing ${wanted.pictures.map((p) => p.name).join(", ")}: ${nodes} nodes\u2026`, true);
    let made;
    try {
      made = await Promise.all(wanted.pictures.map((_, i) => held(step, i) ? null : picture(step, i)));
    } catch (failure) {
      if (generation === state.generation) setStatus("the engine could not draw this step: " + failure.message);
      return;
    }
    timings.drawn = performance.now() - started;
    const figures = await Promise.all(made.map((p, i) => p ? figureOf(step, i, p) : heldFigureOf(step, i)));
    timings.decoded = performance.now() - started;
    if (generation !== state.generation) return;
    const before = animate && !fresh && !reducedMotion() ? placesOnScreen() : null;
    const anchor = fresh ? null : rootOnScreen();
    state.step = step;
    elements.stage.replaceChildren(...figures.map((f) => f.element));
    $("captions").replaceChildren(...figures.map((f) => f.caption));
    state.shown = figures;
    if (anchor) {
      keepRootAt(anchor);
    } else {
      firstView();
    }
    if (before) animateFrom(before);
    updateControls();
    state.trace = 0;
    state.join = 0;
    renderTrace();
    writeFragment();
    timings.step = performance.now() - started;
    setStatus(`${wanted.text}`);
    prefetch(step + 1);
    prefetch(step - 1);
  }

  function prefetch(step) {
    if (!state.outline || step < 0 || step >= state.outline.steps.length) return;
    state.outline.steps[step].pictures.forEach((p, i) => {
      if (!held(step, i)) picture(step, i).catch(() => {});
    });
  }

  function reducedMotion() { return matchMedia("(prefers-reduced-motion: reduce)").matches; }

  // A figure of a step: the engine's picture, its caption and a link to
  // download it, and the marks over it.
  async function figureOf(step, index, made) {
    const info = state.outline.steps[step].pictures[index];
    const element = document.createElement("figure");
    const img = document.createElement("img");
    img.alt = info.caption;
    img.draggable = false;
    img.src = made.url;
    await img.decode().catch(() => {});
    element.append(img);
    // The caption stands outside the stage, so that zooming leaves it alone.
    const caption = document.createElement("span");
    caption.className = "caption";
    caption.textContent = info.caption;
    const download = document.createElement("a");
    download.href = made.url;
    download.download = fileNameOf(step, index);
    download.textContent = "download SVG";
    caption.append(" ", download);
    const figure = {picture: info, layout: made.layout, img, element, caption, width: img.naturalWidth,
                    height: img.naturalHeight, step, index, depth: made.depth};
    if (made.depth > 0) caption.insertBefore(document.createTextNode(`, folded ${made.depth} rows down`),
                                             caption.childNodes[1]);
    img.width = figure.width;
    img.height = figure.height;
    renderMarks(figure);
    return figure;
  }

  // In place of a picture too large to show at once: what it holds, and a
  // button that draws it.
  function heldFigureOf(step, index) {
    const info = state.outline.steps[step].pictures[index];
    const element = document.createElement("figure");
    const box = document.createElement("div");
    box.className = "held";
    box.textContent = `${info.caption}: ${info.nodes} nodes to draw, which would hold up the page for a while. `;
    const draw = document.createElement("button");
    draw.textContent = "draw them";
    draw.addEventListener("click", () => {
      askedFor.add(`${step}:${index}`);
      go(step);
    });
    box.append(draw);
    element.append(box);
    const caption = document.createElement("span");
    caption.className = "caption";
    caption.textContent = info.caption;
    return {picture: info, layout: null, img: null, element, caption, width: 0, height: 0};
  }

  function fileNameOf(step, index) {
    const info = state.outline.steps[step].pictures[index];
    if (info.file) return info.file.split("/").pop();
    return `step${step + 1}-${info.name}.svg`;
  }

  // Where a node of a figure stands, in pixels from the figure's top left
  // corner; and the pixels of one layout unit.
  function unitPx(figure) { return figure.width / figure.layout.view[2]; }
  function nodePlace(figure, node) {
    const [vx, vy, vw, vh] = figure.layout.view;
    return {x: (node[2] - vx) / vw * figure.width, y: (vy + vh + node[3]) / vh * figure.height};
  }

  // The marks: each node's height or size beside its disc.
  function renderMarks(figure) {
    figure.element.querySelector(".marks")?.remove();
    const which = elements.marks.value;
    if (!which) return;
    const [, , vw, vh] = figure.layout.view;
    const marks = document.createElementNS(svgNamespace, "svg");
    marks.setAttribute("class", "marks");
    marks.setAttribute("width", figure.width);
    marks.setAttribute("height", figure.height);
    marks.setAttribute("viewBox", `0 0 ${vw} ${vh}`);
    const [vx, vy] = figure.layout.view;
    for (const node of figure.layout.nodes) {
      const text = document.createElementNS(svgNamespace, "text");
      text.setAttribute("x", node[2] - vx + 0.8 * look.radius);
      text.setAttribute("y", vy + vh + node[3] - 0.8 * look.radius);
      text.setAttribute("font-size", "2.6");
      text.setAttribute("font-family", "sans-serif");
      text.setAttribute("fill", "#b3261e");
      text.setAttribute("stroke", "#fff");
      text.setAttribute("stroke-width", "0.7");
      text.setAttribute("paint-order", "stroke");
      text.textContent = String(which === "height" ? node[4] : node[5]);
      marks.append(text);
    }
    figure.element.append(marks);
  }
  elements.marks.addEventListener("change", () => state.shown.filter((f) => f.layout).forEach(renderMarks));

  // --- The view: pan and zoom of the stage.
  function applyView() {
    const {x, y, scale} = state.view;
    elements.stage.style.transform = `translate(${x}px, ${y}px) scale(${scale})`;
  }
  function stageSize() { return {width: elements.stage.offsetWidth, height: elements.stage.offsetHeight}; }
  // The root of the newest version of the first figure, on the stage.
  function rootOnStage() {
    const figure = state.shown.find((f) => f.layout);
    if (!figure || figure.layout.nodes.length === 0) return null;
    const versions = figure.picture.versions;
    const root = figure.layout.nodes.find((n) => n[1] === versions - 1) ?? figure.layout.nodes[0];
    const at = nodePlace(figure, root);
    return {x: figure.element.offsetLeft + at.x, y: figure.element.offsetTop + at.y};
  }
  function rootOnScreen() {
    const at = rootOnStage();
    if (!at) return null;
    return {x: state.view.x + at.x * state.view.scale, y: state.view.y + at.y * state.view.scale};
  }
  function keepRootAt(screen) {
    const at = rootOnStage();
    if (!at) return;
    state.view.x = screen.x - at.x * state.view.scale;
    state.view.y = screen.y - at.y * state.view.scale;
    applyView();
  }
  // The first view of a run: the whole picture where it fits, else as
  // small as its labels can still be read, the root at the top centre.
  function firstView() {
    const box = elements.viewport.getBoundingClientRect();
    const size = stageSize();
    const margin = 16;
    const fit = Math.min((box.width - 2 * margin) / Math.max(size.width, 1),
                         (box.height - 2 * margin) / Math.max(size.height, 1));
    const figure = state.shown.find((f) => f.layout);
    const labelPx = figure ? look.font * unitPx(figure) : smallestLabelPx;
    const readable = smallestLabelPx / labelPx;
    const scale = Math.min(1, Math.max(fit, readable));
    state.view.scale = scale;
    if (size.width * scale <= box.width - 2 * margin) {
      state.view.x = (box.width - size.width * scale) / 2;
    } else {
      const root = rootOnStage() ?? {x: size.width / 2};
      state.view.x = box.width / 2 - root.x * scale;
    }
    state.view.y = margin;
    applyView();
  }
  function zoomAt(factor, screenX, screenY) {
    const v = state.view;
    const scale = Math.min(8, Math.max(0.002, v.scale * factor));
    v.x = screenX - (screenX - v.x) * (scale / v.scale);
    v.y = screenY - (screenY - v.y) * (scale / v.scale);
    v.scale = scale;
    applyView();
  }
  function zoomCentre(factor) {
    const box = elements.viewport.getBoundingClientRect();
    zoomAt(factor, box.width / 2, box.height / 2);
  }
  function fitAll() {
    const box = elements.viewport.getBoundingClientRect();
    const size = stageSize();
    const scale = Math.min(box.width / Math.max(size.width, 1), box.height / Math.max(size.height, 1)) * 0.96;
    state.view = {scale, x: (box.width - size.width * scale) / 2, y: (box.height - size.height * scale) / 2};
    applyView();
  }
  elements.viewport.addEventListener("wheel", (event) => {
    event.preventDefault();
    const box = elements.viewport.getBoundingClientRect();
    zoomAt(Math.exp(-event.deltaY * 0.0015), event.clientX - box.left, event.clientY - box.top);
  }, {passive: false});
  let drag = null;
  elements.viewport.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || event.target.closest("a, button")) return;
    drag = {x: event.clientX, y: event.clientY, viewX: state.view.x, viewY: state.view.y, moved: false};
    elements.viewport.setPointerCapture(event.pointerId);
    elements.viewport.classList.add("dragging");
  });
  elements.viewport.addEventListener("pointermove", (event) => {
    if (!drag) return;
    const dx = event.clientX - drag.x;
    const dy = event.clientY - drag.y;
    if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
    state.view.x = drag.viewX + dx;
    state.view.y = drag.viewY + dy;
    applyView();
  });
  let dragged = false;  // the last press moved the picture, and is no click
  const endDrag = () => {
    dragged = drag?.moved ?? false;
    drag = null;
    elements.viewport.classList.remove("dragging");
  };
  elements.viewport.addEventListener("pointerup", endDrag);
  elements.viewport.addEventListener("pointercancel", endDrag);
  // The node or mark under a point of the screen, nearest first: its figure
  // and its entry in the layout.
  function nodeAt(clientX, clientY) {
    let best = null;
    for (const figure of state.shown.filter((f) => f.layout)) {
      const box = figure.img.getBoundingClientRect();
      const [vx, vy, vw, vh] = figure.layout.view;
      const unit = box.width / vw;
      for (const node of figure.layout.nodes) {
        const d = Math.hypot(box.left + (node[2] - vx) * unit - clientX, box.top + (vy + vh + node[3]) * unit - clientY);
        if (d <= 1.6 * look.radius * unit && (!best || d < best.d)) best = {figure, node, d};
      }
    }
    return best;
  }
  // A click on a mark opens it; one on a node whose mark was opened folds it
  // again.
  function toggleFold(figure, node) {
    if (figure.depth === 0) return false;
    const key = `${figure.step}:${figure.index}`;
    const marks = opened.get(key) ?? new Set();
    if (node[8] > 0) {
      marks.add(node[0]);
    } else if (marks.has(node[0])) {
      marks.delete(node[0]);
    } else {
      return false;
    }
    opened.set(key, marks);
    go(state.step, {animate: true});
    return true;
  }
  elements.viewport.addEventListener("click", (event) => {
    if (dragged || event.target.closest("a, button")) return;
    const hit = nodeAt(event.clientX, event.clientY);
    if (hit) toggleFold(hit.figure, hit.node);
  });
  $("fold").addEventListener("change", () => {
    if (state.step >= 0) go(state.step, {animate: true});
  });
  $("zoom-in").addEventListener("click", () => zoomCentre(1.25));
  $("zoom-out").addEventListener("click", () => zoomCentre(0.8));
  $("zoom-fit").addEventListener("click", fitAll);
  $("zoom-one").addEventListener("click", () => {
    const root = rootOnScreen();
    state.view.scale = 1;
    if (root) keepRootAt(root); else applyView();
  });

  // --- The change between two steps: each record of the new pictures that
  // the old ones showed moves from where it stood; new ones appear, and
  // those no longer shown fade out.
  function placesOnScreen() {
    const places = [];
    const v = state.view;
    for (const figure of state.shown.filter((f) => f.layout)) {
      const k = unitPx(figure) * v.scale;
      for (const node of figure.layout.nodes) {
        const at = nodePlace(figure, node);
        places.push({id: node[0], version: node[1], label: node[8] > 0 ? String(node[8]) : node[7],
                     shared: node[6] === 1, folded: node[8] > 0,
                     x: v.x + (figure.element.offsetLeft + at.x) * v.scale,
                     y: v.y + (figure.element.offsetTop + at.y) * v.scale, k});
      }
    }
    return places;
  }
  // The parent of each node of a layout, by index: the nodes are in
  // pre-order, and each one's size says how far its subtree runs.
  function parentsOf(nodes) {
    const parents = new Array(nodes.length).fill(-1);
    const open = [];
    for (let i = 0; i < nodes.length; ++i) {
      while (open.length && (i >= open[open.length - 1].end || nodes[open[open.length - 1].index][1] !== nodes[i][1])) {
        open.pop();
      }
      if (open.length) parents[i] = open[open.length - 1].index;
      open.push({index: i, end: i + nodes[i][5]});
    }
    return parents;
  }
  function animateFrom(before) {
    const after = placesOnScreen();
    if (before.length === 0 || after.length === 0) return;
    const byIdAndVersion = new Map(before.map((p) => [`${p.id}:${p.version}`, p]));
    const byId = new Map(before.map((p) => [p.id, p]));
    const stillShown = new Set(after.map((p) => p.id));
    const box = elements.viewport.getBoundingClientRect();
    const layer = document.createElementNS(svgNamespace, "svg");
    layer.setAttribute("class", "transition");
    layer.setAttribute("width", box.width);
    layer.setAttribute("height", box.height);
    const edges = document.createElementNS(svgNamespace, "g");
    layer.append(edges);
    const moving = [];
    const disc = (p) => {
      const g = document.createElementNS(svgNamespace, "g");
      const r = look.radius * p.k;
      const circle = document.createElementNS(svgNamespace, p.folded ? "polygon" : "circle");
      if (p.folded) {
        circle.setAttribute("points", `0,${-r} ${-r},${1.3 * r} ${r},${1.3 * r}`);
      } else {
        circle.setAttribute("r", r);
      }
      circle.setAttribute("fill", p.shared ? look.shared : look.fill);
      circle.setAttribute("stroke", "#000");
      circle.setAttribute("stroke-width", look.stroke * p.k);
      const text = document.createElementNS(svgNamespace, "text");
      text.setAttribute("text-anchor", "middle");
      text.setAttribute("dominant-baseline", "central");
      text.setAttribute("font-family", "monospace");
      text.setAttribute("font-size", look.font * p.k);
      text.textContent = p.label;
      g.append(circle, text);
      layer.append(g);
      return g;
    };
    for (const p of after) {
      const from = byIdAndVersion.get(`${p.id}:${p.version}`) ?? byId.get(p.id);
      moving.push({g: disc(p), from: from ?? p, to: p, appears: !from});
    }
    const leaving = before.filter((p) => !stillShown.has(p.id)).map((p) => ({g: disc(p), at: p}));
    state.transition = {moved: moving.filter((m) => !m.appears).length, appeared: moving.filter((m) => m.appears).length,
                        left: leaving.length};
    const parents = [];
    let offset = 0;
    for (const figure of state.shown.filter((f) => f.layout)) {
      parentsOf(figure.layout.nodes).forEach((parent) => parents.push(parent < 0 ? -1 : parent + offset));
      offset += figure.layout.nodes.length;
    }
    const lines = parents.map((parent) => {
      if (parent < 0) return null;
      const line = document.createElementNS(svgNamespace, "line");
      line.setAttribute("stroke", "#000");
      line.setAttribute("stroke-width", look.stroke * after[0].k);
      edges.append(line);
      return line;
    });
    elements.viewport.append(layer);
    elements.stage.style.visibility = "hidden";
    const generation = state.generation;
    const started = performance.now();
    const frame = (now) => {
      const t = Math.min(1, (now - started) / animationMs);
      const ease = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
      const at = moving.map(({g, from, to, appears}) => {
        const x = from.x + (to.x - from.x) * ease;
        const y = from.y + (to.y - from.y) * ease;
        g.setAttribute("transform", `translate(${x} ${y})`);
        g.setAttribute("opacity", appears ? String(ease) : "1");
        return {x, y};
      });
      lines.forEach((line, i) => {
        if (!line) return;
        line.setAttribute("x1", at[parents[i]].x);
        line.setAttribute("y1", at[parents[i]].y);
        line.setAttribute("x2", at[i].x);
        line.setAttribute("y2", at[i].y);
      });
      for (const {g, at: p} of leaving) {
        g.setAttribute("transform", `translate(${p.x} ${p.y})`);
        g.setAttribute("opacity", String(1 - ease));
      }
      edges.setAttribute("opacity", String(ease));
      if (t < 1 && generation === state.generation) {
        requestAnimationFrame(frame);
      } else {
        layer.remove();
        if (generation === state.generation) elements.stage.style.visibility = "";
      }
    };
    requestAnimationFrame(frame);
  }

  // --- The trace of the step's operations: each join in turn.
  async function renderTrace() {
    const panel = $("trace-panel");
    const traces = state.outline && state.step >= 0 ? state.outline.steps[state.step].traces : [];
    if (traces.length === 0) {
      panel.hidden = true;
      return;
    }
    panel.hidden = false;
    const select = $("operation");
    select.replaceChildren(...traces.map((t, i) => {
      const option = document.createElement("option");
      option.value = String(i);
      option.textContent = `${t.what}: ${t.joins} ${t.joins === 1 ? "join" : "joins"}`;
      return option;
    }));
    select.value = String(state.trace);
    await renderJoin();
  }
  async function renderJoin() {
    const step = state.step;
    const trace = state.outline.steps[step].traces[state.trace];
    $("join-back").disabled = state.join <= 0;
    $("join-forward").disabled = state.join >= trace.joins - 1;
    if (trace.joins === 0) {
      $("join-position").textContent = "no joins";
      $("join-caption").textContent = "";
      $("join-row").replaceChildren();
      return;
    }
    $("join-position").textContent = `join ${state.join + 1} of ${trace.joins}`;
    const generation = state.generation;
    const which = {step, trace: state.trace, index: state.join};
    const info = await ask("join", which);
    // Folded as the step's pictures are.
    const depthFor = (nodes) => {
      const asked = $("fold").value;
      if (asked === "all") return 0;
      if (asked !== "auto") return Number(asked);
      return nodes > foldedAbove ? autoDepth : 0;
    };
    const parts = await Promise.all([0, 1, 2].map((part) => info.parts[part].nodes === 0 ? null
        : ask("joinPicture", {...which, part, depth: depthFor(info.parts[part].nodes)})));
    if (generation !== state.generation || which.index !== state.join || which.trace !== state.trace) return;
    $("join-caption").textContent = info.caption;
    const word = (text) => {
      const span = document.createElement("span");
      span.className = "word";
      span.textContent = text;
      return span;
    };
    const image = (bytes, alt) => {
      if (!bytes) return word("empty");
      const img = document.createElement("img");
      img.alt = alt;
      img.src = URL.createObjectURL(new Blob([bytes], {type: "image/svg+xml"}));
      // At half their size, so that a join's three trees fit side by side.
      img.addEventListener("load", () => {
        img.width = img.naturalWidth / 2;
        URL.revokeObjectURL(img.src);
      }, {once: true});
      return img;
    };
    $("join-row").replaceChildren(image(parts[0], "left"), word(info.key), image(parts[1], "right"), word("gives"),
                                  image(parts[2], "result"));
  }
  $("operation").addEventListener("change", () => {
    state.trace = Number($("operation").value);
    state.join = 0;
    renderJoin();
  });
  function stepJoin(by) {
    if (state.step < 0) return;
    const trace = state.outline.steps[state.step].traces[state.trace];
    if (!trace) return;
    const next = state.join + by;
    if (next < 0 || next >= trace.joins) return;
    state.join = next;
    renderJoin();
  }
  $("join-back").addEventListener("click", () => stepJoin(-1));
  $("join-forward").addEventListener("click", () => stepJoin(1));

  // --- Controls and keys.
  function forward() { if (state.step >= 0) go(state.step + 1, {animate: true}); }
  function back() { if (state.step > 0) go(state.step - 1, {animate: true}); }
  $("run").addEventListener("click", () => run());
  $("forward").addEventListener("click", forward);
  $("back").addEventListener("click", back);
  $("download").addEventListener("click", () => {
    state.shown[0]?.caption.querySelector("a[download]")?.click();
  });
  $("link").addEventListener("click", async () => {
    const fragment = fragmentOf(requestInEditor(), state.step);
    history.replaceState(null, "", fragment);
    try {
      await navigator.clipboard.writeText(location.href);
      setStatus("the link to this script is in the address bar, and copied");
    } catch {
      setStatus("the link to this script is in the address bar");
    }
  });
  document.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === "Enter") {
      event.preventDefault();
      elements.viewport.focus();
      run();
      return;
    }
    const field = event.target.closest?.("textarea, input, select");
    if (field) {
      if (event.key === "Escape") {
        field.blur();
        elements.viewport.focus();
      }
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const keys = {
      ArrowRight: forward, ArrowLeft: back,
      Home: () => go(0, {animate: true}),
      End: () => state.outline && go(state.outline.steps.length - 1, {animate: true}),
      "]": () => stepJoin(1), "[": () => stepJoin(-1),
      "+": () => zoomCentre(1.25), "=": () => zoomCentre(1.25), "-": () => zoomCentre(0.8),
      "0": () => $("zoom-one").click(),
    };
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });
  window.addEventListener("hashchange", () => {
    const asked = requestInFragment();
    if (!asked || (state.request && location.hash === fragmentOf(state.request, state.step))) return;
    putInEditor(asked.request);
    run(asked.request, asked.step);
  });

  // --- Start: the script of the address, or the example.
  const asked = requestInFragment();
  putInEditor(asked ? asked.request : {text: example, keysOnly: false, strings: false, trace: true});
  const started = engineReady.then(async (about) => {
    timings.engine = performance.now();
    // The balancing schemes the engine offers; the choice shows once there
    // is one to make.
    $("scheme").replaceChildren(...about.schemes.map((name) => new Option(name, name)));
    $("scheme-choice").hidden = about.schemes.length < 2;
    $("run").disabled = false;
    await run(requestInEditor(), asked ? asked.step : -1);
    timings.usable = performance.now();
    return about;
  });

  // For the tests, and for anyone at the console.
  window.playground = {
    ready: started,
    state,
    timings,
    run: (request) => run({...requestInEditor(), ...request}),
    go: (step) => go(step, {animate: true}),
    svg: async (step, index = 0) => new TextDecoder().decode((await picture(step, index)).bytes),
    svgBytes: async (step, index = 0) => (await picture(step, index)).bytes,
    joinBytes: (step, trace, index, part, depth = 0) => ask("joinPicture", {step, trace, index, part, depth}),
    layout: async (step, index = 0) => (await picture(step, index)).layout,
    joinSvg: async (step, trace, index, part) => new TextDecoder().decode(await ask("joinPicture",
                                                                                   {step, trace, index, part})),
  };
})();
