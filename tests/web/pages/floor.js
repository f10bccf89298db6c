// A bare WebGL page, the floor the game's frame rate is measured against: a canvas filling
// the window in device pixels, as the game's does on a portrait phone, with the browser's
// default context attributes, drawing as many textured, blended quads in as many draw calls
// as the game's round does (a window-sized background first, then tile-sized ones that move
// every frame), with the vertices uploaded again each frame as the game's renderer does.
//
//   floor.html?quads=N&draws=D
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const quads = Math.max(1, Number(params.get('quads')) || 200);
  const draws = Math.max(1, Math.min(quads, Number(params.get('draws')) || 10));
  const canvas = document.getElementById('canvas');
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Number(params.get('width')) || Math.round(window.innerWidth * dpr);
  canvas.height = Number(params.get('height')) || Math.round(window.innerHeight * dpr);
  const gl = canvas.getContext('webgl');
  const W = canvas.width, H = canvas.height;

  const vs = 'attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_color; uniform vec2 u_size;' +
             'varying vec2 v_uv; varying vec4 v_color;' +
             'void main() { v_uv = a_uv; v_color = a_color;' +
             '  gl_Position = vec4(a_pos / u_size * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0); }';
  const fs = 'precision mediump float; uniform sampler2D u_tex; varying vec2 v_uv; varying vec4 v_color;' +
             'void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }';
  const shader = (type, src) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, src);
    gl.compileShader(s);
    return s;
  };
  const prog = gl.createProgram();
  gl.attachShader(prog, shader(gl.VERTEX_SHADER, vs));
  gl.attachShader(prog, shader(gl.FRAGMENT_SHADER, fs));
  gl.bindAttribLocation(prog, 0, 'a_pos');
  gl.bindAttribLocation(prog, 1, 'a_uv');
  gl.bindAttribLocation(prog, 2, 'a_color');
  gl.linkProgram(prog);
  gl.useProgram(prog);
  gl.uniform2f(gl.getUniformLocation(prog, 'u_size'), W, H);

  // A 256x256 texture of soft discs, premultiplied, as the tiles' atlas is.
  const T = 256, px = new Uint8Array(T * T * 4);
  for (let y = 0; y < T; ++y)
    for (let x = 0; x < T; ++x) {
      const dx = (x % 64) - 32, dy = (y % 64) - 32;
      const a = Math.max(0, Math.min(1, (30 - Math.sqrt(dx * dx + dy * dy)) / 2));
      const i = (y * T + x) * 4;
      px[i] = 255 * a;
      px[i + 1] = 180 * a;
      px[i + 2] = 60 * a;
      px[i + 3] = 255 * a;
    }
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, T, T, 0, gl.RGBA, gl.UNSIGNED_BYTE, px);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);

  // x, y, u, v as floats and a colour as four bytes: 20 bytes a vertex, as the game's.
  const stride = 20;
  const bytes = new ArrayBuffer(quads * 4 * stride);
  const f32 = new Float32Array(bytes), u8 = new Uint8Array(bytes);
  const idx = new Uint16Array(quads * 6);
  for (let q = 0; q < quads; ++q) idx.set([q * 4, q * 4 + 1, q * 4 + 2, q * 4 + 2, q * 4 + 1, q * 4 + 3], q * 6);
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, idx, gl.STATIC_DRAW);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, stride, 0);
  gl.vertexAttribPointer(1, 2, gl.FLOAT, false, stride, 8);
  gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, stride, 16);
  [0, 1, 2].forEach((a) => gl.enableVertexAttribArray(a));
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);

  const tile = W / 8;
  // Nothing is allocated per frame, so the floor's own script costs next to nothing.
  const floatsPerQuad = (4 * stride) / 4;
  function corner(o, x, y, u, v) {
    f32[o] = x;
    f32[o + 1] = y;
    f32[o + 2] = u;
    f32[o + 3] = v;
  }
  function quad(q, x, y, w, h, u0, v0, u1, v1) {
    const o = q * floatsPerQuad;
    corner(o, x, y + h, u0, v1);
    corner(o + 5, x + w, y + h, u1, v1);
    corner(o + 10, x, y, u0, v0);
    corner(o + 15, x + w, y, u1, v0);
  }
  u8.fill(255);
  // The background is dark, so the tiles show (its texels are the middle of a disc).
  for (let k = 0; k < 4; ++k) u8.set([40, 20, 60, 255], k * stride + 16);
  function frame(t) {
    quad(0, 0, 0, W, H, 0.1, 0.1, 0.2, 0.2);
    for (let q = 1; q < quads; ++q) {
      const col = q % 7, row = Math.floor(q / 7) % 12;
      const wobble = Math.sin(t / 300 + q) * tile * 0.05;
      quad(q, tile * (0.5 + col) + wobble, H * 0.2 + tile * row, tile, tile, 0, 0, 0.25, 0.25);
    }
    gl.viewport(0, 0, W, H);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.STREAM_DRAW);
    const per = Math.ceil(quads / draws);
    for (let first = 0; first < quads; first += per)
      gl.drawElements(gl.TRIANGLES, Math.min(per, quads - first) * 6, gl.UNSIGNED_SHORT, first * 12);
    requestAnimationFrame(frame);
  }
  window.floor = {quads, draws, width: W, height: H};
  requestAnimationFrame(frame);
})();
