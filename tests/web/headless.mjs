// The native headless player, driven line by line: each command is written once the answer
// to the last has been read, so a test can look at the board before choosing its next move.
import {spawn, execFileSync} from 'node:child_process';
import readline from 'node:readline';

export class HeadlessSession {
  constructor(player, args) {
    this.proc = spawn(player, ['--headless', ...args], {stdio: ['pipe', 'pipe', 'pipe']});
    this.lines = [];
    this.waiters = [];
    this.stderr = '';
    this.proc.stderr.on('data', (d) => (this.stderr += d));
    readline.createInterface({input: this.proc.stdout}).on('line', (line) => {
      const w = this.waiters[0];
      if (w && line.includes('"event":"' + w.event + '"')) {
        this.waiters.shift();
        w.resolve(line);
      }
      this.lines.push(line);
    });
    this.proc.on('exit', (code) => {
      for (const w of this.waiters.splice(0)) w.reject(new Error('the headless player exited (' + code + '): ' + this.stderr));
    });
  }
  send(line) {
    this.proc.stdin.write(line + '\n');
  }
  // Writes a dump line and resolves with what it printed, parsed.
  dump() {
    const p = new Promise((resolve, reject) => this.waiters.push({event: 'dump', resolve, reject}));
    this.send('dump');
    return p.then((line) => ({line, state: JSON.parse(line)}));
  }
  close() {
    this.proc.stdin.end();
    return new Promise((resolve) => this.proc.on('close', resolve));
  }
}

// A whole script through the headless player; its output lines.
export function runHeadless(player, args, script) {
  return execFileSync(player, ['--headless', ...args], {input: script, maxBuffer: 1 << 28}).toString().split('\n');
}

// Three plain tiles of one colour, each next to the last in its row or column, in rows a
// finger can reach: [[column, row], ...] or null.
export function findChain(board) {
  const plain = (c, r) => {
    const t = board.grid[c] && board.grid[c][r];
    return t && !t.detached && t.powerKind === 0 && t.visible ? t : null;
  };
  const steps = [[1, 0], [-1, 0], [0, 1], [0, -1]];
  for (let c = 0; c < 7; ++c) {
    for (let r = 0; r < 8; ++r) {
      const a = plain(c, r);
      if (!a) continue;
      for (const [dx, dy] of steps) {
        const b = plain(c + dx, r + dy);
        if (!b || b.colourId !== a.colourId || r + dy > 7) continue;
        for (const [ex, ey] of steps) {
          const [c3, r3] = [c + dx + ex, r + dy + ey];
          if ((c3 === c && r3 === r) || r3 < 0 || r3 > 7) continue;
          const d = plain(c3, r3);
          if (d && d.colourId === a.colourId) return [[c, r], [c + dx, r + dy], [c3, r3]];
        }
      }
    }
  }
  return null;
}

// The design points of a chain's tiles.
export function chainPoints(board, chain) {
  return chain.map(([c, r]) => [board.grid[c][r].x, board.grid[c][r].y]);
}

// Where the menu's Play button is on a frame, in design points: the layout places the menu
// by the frame's shape, so scripts tap what the tree shows.
const playCache = new Map();
export function playButton(player, frame) {
  if (playCache.has(frame)) return playCache.get(frame);
  const line = runHeadless(player, ['--frame', frame], 'start\nadvance 7.1\ntree\n').find((l) => l.includes('"event":"tree"'));
  const find = (n) => {
    if (n.type === 'MenuItem' && n.image === 'Menu_btn_P_1.png') return n;
    for (const c of n.children || []) {
      const f = find(c);
      if (f) return f;
    }
    return null;
  };
  const item = line && find(JSON.parse(line).root);
  if (!item) throw new Error('no Play button on the ' + frame + ' menu');
  const [x0, y0, x1, y1] = item.world;
  const at = [(x0 + x1) / 2, (y0 + y1) / 2];
  playCache.set(frame, at);
  return at;
}
