import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { createTranslate, type Translate } from './translate';
import { en } from './en';

export const TranslateContext = createContext<Translate>(createTranslate(en));

export const useTranslate = (): Translate => useContext(TranslateContext);
