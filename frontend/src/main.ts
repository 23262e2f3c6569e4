// Page entry: loads the style sheet and starts the page.
import '../styles/main.css';

function initPage(): void {
  document.body.dataset.ready = 'true';
}

initPage();
