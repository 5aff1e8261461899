// The words a person reads on each screen, per language.
export const TEXTS = {
  it: {
    welcome: 'Benvenuto in KELO Vostrel Factory Reset!',
    subtitle: 'Questo programma reimposta il tuo KELO Vostrel alle impostazioni di fabbrica. Tutti i dati verranno cancellati in modo permanente e l’operazione è irreversibile.',
    subtitleDrivers: 'Per utilizzare l’app è necessario installare i driver richiesti.',
    start: 'Inizia',
    installDrivers: 'Installa driver',
    retry: 'Riprova',
    connect: 'Collegamento USB-C',
    reset: 'Effettua il reset dell’KELO Vostrel',
    manual: 'Non siamo riusciti a comunicare con l’KELO Vostrel',
    progress: 'Reset di fabbrica dell’KELO Vostrel',
    steps: ['Preparazione del dispositivo', 'Inizializzazione e configurazione della memoria', 'Installazione del firmware di fabbrica'],
    completed: "Reset di fabbrica dell'KELO Vostrel completato",
    rights: 'Tutti i diritti riservati.',
    severalAttached: (count, name) => `Sono collegati ${count} controller: il reset riguarda solo ${name}.`,
    severalAttachedDone: (count, name) => `Dei ${count} controller collegati, è stato reimpostato solo ${name}.`,
  },
  en: {
    welcome: 'Welcome to KELO Vostrel Factory Reset!',
    subtitle: 'This program resets your KELO Vostrel to factory settings. All data will be permanently erased and the operation cannot be undone.',
    subtitleDrivers: 'To use this app, you must install the required drivers.',
    start: 'Start',
    installDrivers: 'Install drivers',
    retry: 'Try again',
    connect: 'USB-C connection',
    reset: 'Perform KELO Vostrel Reset',
    manual: 'We couldn’t communicate with the KELO Vostrel',
    progress: 'KELO Vostrel Factory Reset',
    steps: ['Setting up the device', 'Memory initialization and configuration', 'Factory firmware installation'],
    completed: 'KELO Vostrel Factory Reset complete',
    rights: 'All rights reserved.',
    severalAttached: (count, name) => `${count} controllers are attached: resetting ${name} only.`,
    severalAttachedDone: (count, name) => `Of the ${count} controllers attached, only ${name} was reset.`,
  },
};

export const LOCALES = { it: 'it-IT', en: 'en-US' };
