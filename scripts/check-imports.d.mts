// Types of the import check for the page's tests, which call it in-process.
export declare const LAYERS: Record<string, string[] | null>;
export declare function checkImports(root: string): { faults: string[]; files: number; imports: number };
