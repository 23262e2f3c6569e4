// Installs the two globals the page relies on. Runs before the page's own script; the
// channel client above is private to this function.
const OPERATIONS = __OPERATIONS__;
const BRIDGE = __BRIDGE__;
const PARKED_PATH = __PARKED_PATH__;
const UPLOAD_KEY = __UPLOAD_KEY__;
// How a call ended: the host's Outcome names with their numbers.
const OUTCOME = Object.freeze(__OUTCOMES__);

let nextId = 1;
const pending = new Map();
const handlers = new Map();

function fetchParked(token, asJson) {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', PARKED_PATH + token);
    xhr.responseType = 'text';
    xhr.onload = () => {
      if (xhr.status !== 200) {
        reject('bridge: the result was no longer available');
        return;
      }
      try {
        resolve(asJson ? JSON.parse(xhr.responseText) : xhr.responseText);
      } catch (e) {
        reject('bridge: the result could not be read: ' + e);
      }
    };
    xhr.onerror = () => reject('bridge: the result could not be fetched');
    xhr.send();
  });
}

function settle(id, outcome, value) {
  const call = pending.get(id);
  if (!call) return;
  pending.delete(id);
  switch (outcome) {
    case OUTCOME.Value: call.resolve(value === undefined ? null : value); break;
    case OUTCOME.Failure: call.reject(String(value)); break;
    case OUTCOME.ParkedText: fetchParked(value, false).then(call.resolve, call.reject); break;
    case OUTCOME.ParkedJson: fetchParked(value, true).then(call.resolve, call.reject); break;
    default: call.reject('bridge: unknown outcome ' + outcome);
  }
}

function deliver(name) {
  for (const handler of handlers.get(name) || []) {
    try {
      handler();
    } catch (e) {
      console.error('host event handler failed', name, e);
    }
  }
}

// Calls made before the channel is ready wait for it.
const bridge = new Promise((resolve) => {
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const b = channel.objects[BRIDGE];
    b.settled.connect(settle);
    b.hostEvent.connect(deliver);
    resolve(b);
  });
});

// The page's own script subscribes to its events as it runs, before the document has been
// read whole; the host holds the events a later start of the program sends until then.
const documentRead = document.readyState === 'loading'
  ? new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve, { once: true }))
  : Promise.resolve();
Promise.all([bridge, documentRead]).then(([b]) => b.listening());

// Large arguments leave the page out of band: binary data always (the channel carries only
// JSON), texts from the host's threshold on (none by default: turning a long text into bytes
// costs the page more than the channel does, bench/bridge).
// Each is sent to the host's loopback endpoint under a slot granted for it, and the call
// carries a placeholder the host swaps back for the argument.
function isBinary(value) {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

function goesOutOfBand(b, value) {
  return isBinary(value) || (typeof value === 'string' && value.length >= b.textUploadMin);
}

// The bytes go to the endpoint as one binary WebSocket message: Chromium sends that about
// twice as fast as it posts the same bytes as a Blob (33 MB: ~0.25 s against ~0.5 s, measured
// with bench/bridge). The host closes with 1000 once the whole message arrived, with another
// code when it refused it.
function sendOverWebSocket(address, bytes) {
  return new Promise((resolve, reject) => {
    let socket;
    try {
      socket = new WebSocket(address);
    } catch (e) {
      reject('bridge: the argument could not be sent: ' + e);
      return;
    }
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => socket.send(bytes);
    socket.onclose = (e) => {
      if (e.code === 1000) resolve();
      else reject('bridge: the argument was refused (WebSocket close ' + e.code + ')');
    };
  });
}

// A text goes as its UTF-8.
async function sendOutOfBand(b, value) {
  const body = typeof value === 'string' ? new TextEncoder().encode(value) : value;
  const slot = await new Promise((resolve) => b.grantUpload(body.byteLength, typeof value === 'string', resolve));
  if (!slot || slot.error) throw (slot && slot.error) || 'bridge: no slot for the argument';
  await sendOverWebSocket(slot.address, body);
  return { [UPLOAD_KEY]: slot.token };
}

// A text that cannot go out of band still fits the channel; binary data does not.
function outOfBand(b, value) {
  const sent = sendOutOfBand(b, value);
  return typeof value === 'string' ? sent.catch(() => value) : sent;
}

function send(b, name, args) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    b.call(id, name, args);
  });
}

function call(name, args) {
  return bridge.then((b) => {
    if (!args.some((a) => goesOutOfBand(b, a))) return send(b, name, args);
    return Promise.all(args.map((a) => (goesOutOfBand(b, a) ? outOfBand(b, a) : a)))
      .then((sent) => send(b, name, sent), (e) => Promise.reject(String(e)));
  });
}

const app = {};
for (const name of OPERATIONS) {
  app[name] = (...args) => call(name, args);
}

const request = (method) => (...args) => { bridge.then((b) => b[method](...args)); };

Object.defineProperty(window, 'App', { value: Object.freeze(app), enumerable: true });
Object.defineProperty(window, 'hostShell', {
  enumerable: true,
  value: Object.freeze({
    onHostEvent(name, handler) {
      if (typeof handler !== 'function') return;
      const list = handlers.get(String(name)) || [];
      list.push(handler);
      handlers.set(String(name), list);
    },
    minimise: request('minimise'),
    toggleMaximise: request('toggleMaximise'),
    quit: request('quit'),
    openURL: (url) => { bridge.then((b) => b.openURL(String(url))); },
  }),
});

// Window dragging: a primary-button press on an element whose --quorvane-drag is "drag"
// (inherited, so "no-drag" carves out buttons) moves the window; a double press there
// toggles maximised.
function dragValue(target) {
  if (!(target instanceof Element)) return '';
  return getComputedStyle(target).getPropertyValue('--quorvane-drag').trim();
}
window.addEventListener('mousedown', (e) => {
  if (e.button !== 0 || dragValue(e.target) !== 'drag') return;
  if (e.detail >= 2) {
    bridge.then((b) => b.toggleMaximise());
  } else {
    bridge.then((b) => b.startWindowDrag());
  }
}, true);
