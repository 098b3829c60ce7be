// The trace of a step's operations: each join in turn.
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
      : ask("joinPicture", {...which, part, depth: depthFor(info.parts[part].nodes),
                            annotate: elements.annotate.value})));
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
