// The editor's two feedback channels, owned by the page shell.
export { setStatus } from '../ui/status';
export { showToast } from '../ui/toast';
