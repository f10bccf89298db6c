// The size of the game's drawing buffer, in device pixels, for a column of CSS pixels on a
// screen of a given density, and for the WebGL renderer the browser draws with.
//
// A browser that draws WebGL in software (SwiftShader, llvmpipe and their like: headless
// Chromium, a GPU it will not use, a virtual machine) also composites in software and reads
// the canvas back every frame, and in Chromium that read-back falls off a cliff at 2^21
// pixels (8 MiB): about a hundred times the cost, a few frames a second
// (docs/performance.md). There the frame is the largest of the screen's shape below that;
// on a 390x844 phone at 3, 984x2129 for 1170x2532. A GPU composites without reading back,
// and a smaller frame would only make the game soft, so everywhere else (and where the
// browser will not name its renderer) the frame is the screen's own pixels.
'use strict';
window.drummelfossFrame = (function () {
  const MAX_SOFTWARE_PIXELS = (1 << 21) - 1;
  // "Software" also covers Chromium's "Software Rasterizer" and Apple's "Software Renderer";
  // WARP is Windows' ("Microsoft Basic Render Driver").
  const SOFTWARE = /swiftshader|llvmpipe|softpipe|lavapipe|software|basic render driver|gdi generic/i;

  function software(renderer) {
    return SOFTWARE.test(renderer || '');
  }

  // {width, height} for `cssWidth` x `cssHeight` at `dpr` device pixels per CSS pixel.
  function frameFor(cssWidth, cssHeight, dpr, renderer) {
    let width = Math.max(1, Math.round(cssWidth * dpr));
    const height = Math.max(1, Math.round(cssHeight * dpr));
    if (!software(renderer) || width * height <= MAX_SOFTWARE_PIXELS) return {width, height};
    const tall = height / width;
    width = Math.floor(Math.sqrt(MAX_SOFTWARE_PIXELS / tall));
    while (width * Math.round(width * tall) > MAX_SOFTWARE_PIXELS) --width;
    return {width, height: Math.round(width * tall)};
  }

  // What WebGL this browser has, from a throwaway context: null for none, else its unmasked
  // renderer, '' where the browser keeps that to itself. The context is let go at once, so
  // it does not count against the game's.
  function probe() {
    let gl = null;
    try {
      const c = document.createElement('canvas');
      gl = window.WebGLRenderingContext && (c.getContext('webgl') || c.getContext('experimental-webgl'));
    } catch (e) {
      gl = null;
    }
    if (!gl) return null;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || '') : '';
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return {renderer};
  }

  return {software, frameFor, probe, MAX_SOFTWARE_PIXELS};
})();
