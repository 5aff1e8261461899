import { en, type Dictionary } from './en';
import { it } from './it';

export type Language = 'it' | 'en';

export const dictionaries: Record<Language, Dictionary> = { it, en };

export type Translate = (key: string, ...args: (string | number)[]) => string;

/** Looks a key up in one dictionary; an unknown key shows as [key] so that it is noticed. */
export function createTranslate(dictionary: Partial<Record<string, string>>): Translate {
  return (key, ...args) => {
    const text = Object.hasOwn(dictionary, key) ? dictionary[key] : undefined;
    if (text === undefined) return `[${key}]`;
    return text.replace(/\{(\d+)\}/g, (placeholder, index: string) => {
      const arg = args[Number(index)];
      return arg === undefined ? placeholder : String(arg);
    });
  };
}
