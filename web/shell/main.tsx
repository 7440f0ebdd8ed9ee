import "./styles.css";
import { startApp } from "./startApp";

const root = document.getElementById("root");
if (root) startApp(root);
