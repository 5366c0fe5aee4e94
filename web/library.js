// JavaScript the page's wasm links against (emcc --js-library).
mergeInto(LibraryManager.library, {
  // SDL's browser audio calls emscripten's helpers from its inline JavaScript,
  // which does not pull them in itself; the back end calls this once so they are.
  zr_web_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  zr_web_keep_sdl_helpers: function() {},
});
