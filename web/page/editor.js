// The editor: line numbers and the line of an error marked, the script or
// keys field by mode, and the script and its settings in the page's address.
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
  if (request.compare) {
    fields.set("scheme", compareAll);
  } else if (request.balance && request.balance !== "avl") {
    fields.set("scheme", request.balance);
  }
  if ($("fold").value !== "auto") fields.set("fold", $("fold").value);
  if (elements.annotate.value) fields.set("numbers", elements.annotate.value);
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
  const numbers = fields.get("numbers");
  if (numbers && [...elements.annotate.options].some((o) => o.value === numbers)) elements.annotate.value = numbers;
  // The scheme is checked against those the engine offers once it is ready.
  const scheme = fields.get("scheme") ?? "avl";
  return {
    request: {text, keysOnly, strings: fields.get("strings") === "1", trace: fields.get("trace") !== "0",
              balance: scheme === compareAll ? "avl" : scheme, compare: scheme === compareAll},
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
  const scheme = request.compare ? compareAll : request.balance ?? "avl";
  if ([...elements.scheme.options].some((o) => o.value === scheme)) elements.scheme.value = scheme;
  showScheme();
  showMode();
  renderGutter();
}
function requestInEditor() {
  const keysOnly = elements.mode.value === "keys";
  const scheme = elements.scheme.value || "avl";
  return {
    text: keysOnly ? elements.keys.value : elements.script.value,
    keysOnly,
    strings: elements.strings.checked,
    trace: elements.trace.checked,
    balance: scheme === compareAll ? "avl" : scheme,
    compare: scheme === compareAll,
  };
}
// All four schemes side by side follow no one scheme's joins, as
// joinery-draw --compare follows none.
function showScheme() {
  elements.trace.disabled = elements.scheme.value === compareAll;
}
elements.scheme.addEventListener("change", showScheme);
