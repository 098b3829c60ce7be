// The playground's worker: it holds the engine (the WebAssembly module
// above it in this script) and answers the page's requests, so that long
// work never holds up the page. Each request is {id, op, args}; each answer
// {id, value} or {id, error}, where a picture's value is its SVG document's
// bytes, handed over as they are.
"use strict";
let engine = null;
const decoder = new TextDecoder();

// The engine's answer to the last call: its bytes, copied out.
function answerBytes(address) {
  return engine.HEAPU8.slice(address, address + engine._playground_size());
}

function answerJson(address) {
  return JSON.parse(decoder.decode(engine.HEAPU8.subarray(address, address + engine._playground_size())));
}

// A picture's bytes, or the error the engine answered in its place.
function pictureOf(address) {
  const bytes = answerBytes(address);
  if (bytes.length > 0 && bytes[0] === 0x7b) throw new Error(JSON.parse(decoder.decode(bytes)).error.text);
  return bytes;
}

function withText(text, call) {
  const size = engine.lengthBytesUTF8(text) + 1;
  const address = engine._malloc(size);
  try {
    engine.stringToUTF8(text, address, size);
    return call(address);
  } finally {
    engine._free(address);
  }
}

const ops = {
  run: ({text, keysOnly, strings, trace, balance = "avl", compare = false}) =>
    withText(text, (address) => withText(balance, (scheme) => answerJson(
      engine._playground_run(address, keysOnly ? 1 : 0, strings ? 1 : 0, trace ? 1 : 0, scheme, compare ? 1 : 0)))),
  picture: ({step, index, depth = 0, opened = [], annotate = ""}) =>
    withText(opened.join(","), (list) => withText(annotate, (numbers) =>
      pictureOf(engine._playground_picture(step, index, depth, list, numbers)))),
  layout: ({step, index, depth = 0, opened = [], annotate = ""}) =>
    withText(opened.join(","), (list) => withText(annotate, (numbers) =>
      answerJson(engine._playground_layout(step, index, depth, list, numbers)))),
  join: ({step, trace, index}) => answerJson(engine._playground_join(step, trace, index)),
  joinPicture: ({step, trace, index, part, depth = 0, annotate = ""}) =>
    withText(annotate, (numbers) => pictureOf(engine._playground_join_picture(step, trace, index, part, depth,
                                                                              numbers))),
};

const waiting = [];
function answer({id, op, args}) {
  try {
    const value = ops[op](args);
    if (value instanceof Uint8Array) {
      postMessage({id, value}, [value.buffer]);
    } else {
      postMessage({id, value});
    }
  } catch (failure) {
    postMessage({id, error: String(failure && failure.message ? failure.message : failure)});
  }
}

onmessage = (event) => {
  if (engine) {
    answer(event.data);
  } else {
    waiting.push(event.data);
  }
};

joinery_engine().then((made) => {
  engine = made;
  const about = answerJson(engine._playground_about());
  postMessage({ready: about});
  for (const request of waiting.splice(0)) answer(request);
});
