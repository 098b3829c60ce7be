// The view of the stage: pan, zoom, the first view of a run, and the clicks
// that open and close the folded marks.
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
  } else if (state.request?.compare) {
    // Side by side, the row is read from the left: AVL first.
    state.view.x = margin;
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
