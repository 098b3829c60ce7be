// The controls and the keys, and the start: the script of the address, or
// the example, run once the engine is ready.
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
  // The balancing schemes the engine offers, and all of them side by side;
  // the choice shows once there is one to make.
  const options = about.schemes.map((s) => new Option(s.title, s.name));
  if (about.schemes.length > 1) options.push(new Option("all four side by side", compareAll));
  elements.scheme.replaceChildren(...options);
  $("scheme-choice").hidden = about.schemes.length < 2;
  if (asked) putInEditor(asked.request);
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
  joinBytes: (step, trace, index, part, depth = 0) => ask("joinPicture", {step, trace, index, part, depth,
                                                                          annotate: elements.annotate.value}),
  layout: async (step, index = 0) => (await picture(step, index)).layout,
  joinSvg: async (step, trace, index, part) => new TextDecoder().decode(await ask("joinPicture",
      {step, trace, index, part, annotate: elements.annotate.value})),
};
