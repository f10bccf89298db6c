// A touch drag through the browser's own input pipeline (CDP Input.dispatchTouchEvent): a
// start at the first point, a move at each further one, an end, `gapMs` apart.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function dispatchDrag(cdp, points, gapMs) {
  const at = (p) => [{x: p.x, y: p.y, id: 7, radiusX: 4, radiusY: 4, force: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(points[0])});
  for (const p of points.slice(1)) {
    await sleep(gapMs);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(p)});
  }
  await sleep(gapMs);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}
