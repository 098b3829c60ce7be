// The pictures of the steps, drawn by the engine when first shown and kept
// a while; running a script; and showing a step, with its figures and their
// captions, held back when too large, folded as the page says.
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
  const annotate = elements.annotate.value;
  const key = `${step}:${index}:${depth}:${marks.join(",")}:${annotate}`;
  let made = pictures.get(key);
  if (!made) {
    const which = {step, index, depth, opened: marks, annotate};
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
  elements.stage.classList.toggle("compared", Boolean(state.request?.compare));
  elements.stage.replaceChildren(...figures.map((f) => f.element));
  $("captions").replaceChildren(...figures.map((f) => f.caption));
  state.shown = figures;
  if (anchor) {
    keepRootAt(anchor);
  } else {
    firstView();
  }
  // A change still animated from an earlier step gives way to this one.
  endTransition();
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
  // Side by side, each picture says its scheme and its height under it, as
  // joinery-draw --compare labels them.
  if (state.request?.compare) {
    const label = schemeLabelOf(info);
    // As large as the picture's own labels.
    label.style.fontSize = `${look.font * unitPx(figure)}px`;
    element.append(label);
  }
  return figure;
}
function schemeLabelOf(info) {
  const label = document.createElement("figcaption");
  const title = document.createElement("b");
  title.textContent = info.title;
  label.append(title, info.nodes === 0 ? ": empty" : `: height ${info.height}`);
  return label;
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
  if (state.request?.compare) element.append(schemeLabelOf(info));
  const caption = document.createElement("span");
  caption.className = "caption";
  caption.textContent = info.caption;
  return {picture: info, layout: null, img: null, element, caption, width: 0, height: 0};
}

function fileNameOf(step, index) {
  const info = state.outline.steps[step].pictures[index];
  if (info.file) return info.file.split("/").pop();
  return `step${step + 1}-${info.name}${state.request?.compare ? "-" + info.scheme : ""}.svg`;
}

// Where a node of a figure stands, in pixels from the figure's top left
// corner; and the pixels of one layout unit.
function unitPx(figure) { return figure.width / figure.layout.view[2]; }
function nodePlace(figure, node) {
  const [vx, vy, vw, vh] = figure.layout.view;
  return {x: (node[2] - vx) / vw * figure.width, y: (vy + vh + node[3]) / vh * figure.height};
}

// What is written beside the discs is drawn by the engine, as
// joinery-draw --annotate writes it: another choice draws the step again.
elements.annotate.addEventListener("change", () => {
  writeFragment();
  if (state.step >= 0) go(state.step);
});
