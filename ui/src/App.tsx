import { useEffect, useState } from 'preact/hooks';
import type { Bridge } from './bridge';
import { Wizard } from './components/Wizard';
import { TranslateContext } from './i18n/I18n';
import { chooseLanguage } from './i18n/language';
import { spoken } from './i18n/spoken';
import { progressTexts } from './i18n/progressTexts';
import { controllerTexts } from './i18n/controllerTexts';
import { readBackTexts } from './i18n/readBackTexts';
import { createTranslate, dictionaries, type Translate } from './i18n/translate';

/** Draws nothing until the host has told the language; then the wizard starts. */
export function App({ bridge }: { bridge: Bridge }) {
  const [translate, setTranslate] = useState<Translate | null>(null);
  useEffect(() => {
    let live = true;
    void chooseLanguage(bridge).then((language) => {
      document.documentElement.lang = language;
      if (live)
        setTranslate(() =>
          createTranslate({
            ...dictionaries[language],
            ...spoken[language],
            ...progressTexts[language],
            ...controllerTexts[language],
            ...readBackTexts[language],
          }),
        );
    });
    return () => {
      live = false;
    };
  }, [bridge]);
  if (!translate) return null;
  return (
    <TranslateContext.Provider value={translate}>
      <Wizard bridge={bridge} />
    </TranslateContext.Provider>
  );
}
