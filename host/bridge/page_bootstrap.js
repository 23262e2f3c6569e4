// Installs the two globals the page relies on. Runs before the page's own script; the
// channel client above is private to this function.
const OPERATIONS = __OPERATIONS__;
const BRIDGE = __BRIDGE__;
const PARKED_PATH = __PARKED_PATH__;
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

function call(name, args) {
  return bridge.then((b) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    b.call(id, name, args);
  }));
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
