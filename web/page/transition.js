// The change between two steps, animated.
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
                   shared: node[6] === 1, folded: node[8] > 0, colour: look.colours[node[9]] ?? null,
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
// Ends any change being animated, showing the stage as it is.
function endTransition() {
  elements.viewport.querySelectorAll(".transition").forEach((layer) => layer.remove());
  elements.stage.style.visibility = "";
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
    // A coloured disc keeps its colour, and a shared one is ringed in the
    // shared colour, as the drawing does.
    circle.setAttribute("fill", p.colour ?? (p.shared ? look.shared : look.fill));
    circle.setAttribute("stroke", p.colour && p.shared ? look.shared : "#000");
    circle.setAttribute("stroke-width", look.stroke * p.k * (p.colour && p.shared ? 3 : 1));
    const text = document.createElementNS(svgNamespace, "text");
    text.setAttribute("text-anchor", "middle");
    text.setAttribute("dominant-baseline", "central");
    text.setAttribute("font-family", "monospace");
    text.setAttribute("font-size", look.font * p.k);
    if (p.colour) text.setAttribute("fill", "#fff");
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
