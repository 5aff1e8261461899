import { render } from 'preact';
import { App } from './App';
import { nativeBridge } from './bridge';
import './styles/theme.css';
import './styles/shell.css';
import './styles/screens.css';
import './styles/controls.css';
import './styles/drawings.css';
import './styles/accessibility.css';

render(<App bridge={nativeBridge} />, document.getElementById('root')!);
