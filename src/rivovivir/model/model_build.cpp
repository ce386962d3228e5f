// Model: adding variables and scalar constraints, coefficient queries.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// The adjacent literals join into one string, so each carries its own line end; without it two
// lines of the help text would run together. The text names the defaults PMR.INFINITY and
// PMR.CONTINUOUS where the signature of Model.addVar writes 1e+100 and 'C', so a changed default
// needs an edit in both.
const char* const kDoc_addVar =
    "\n"
    "    ROUTINE:\n"
    "      addVar(lb, ub, obj, vtype, name, column)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a variable to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lb (float): Lower bound (default is zero)\n"
    "      ub (float): Upper bound (default is PMR.INFINITY)\n"
    "      obj (float): Objective coefficient (default is zero)\n"
    "      vtype (string): Variable type (default is PMR.CONTINUOUS; the others\n"
    "        are PMR.BINARY, PMR.INTEGER, PMR.SEMICONT and PMR.SEMIINT)\n"
    "      name (string): Variable name (default is no name)\n"
    "      column (Column): Coefficients of the new variable in existing linear\n"
    "        constraints (default is none)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Var object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVar(ub=10.0, name=\"x\")\n"
    "      b = model.addVar(vtype=PMR.BINARY, name=\"b\")\n"
    "      y = model.addVar(obj=2.0, column=pm.Column([1.0, 3.0], [c0, c1]))\n"
    "    ";

// The signature is only (self, *indexes, **kwargs), so this text is the one place here that shows
// the keyword names and their defaults.
const char* const kDoc_addVars =
    "\n"
    "    addVars(*indexes, lb=0.0, ub=PMR.INFINITY, obj=0.0, vtype=PMR.CONTINUOUS,\n"
    "            name=\"\")\n"
    "\n"
    "    Add a group of variables to the model, one for each combination of the\n"
    "    given indexes, and return them as a tupledict that maps each index (or\n"
    "    tuple of indexes) to its Var object.  Each index argument is either an\n"
    "    int n, standing for the indexes 0 through n-1, or a list (or other\n"
    "    iterable) of index values; several arguments give the cross product.\n"
    "\n"
    "    The keyword arguments apply to the whole group.  lb, ub, obj and vtype\n"
    "    take one value for every variable, a list of values in the order of the\n"
    "    indexes, or a dict that maps an index to its value (a missing index gets\n"
    "    the default).  name is either a string, used as a prefix, so that the\n"
    "    variable of index (i, j) is named \"prefix[i,j]\", or a list or dict of\n"
    "    names; by default the variables have no names.  All variables are added\n"
    "    in one step.\n"
    "\n"
    "    Examples:\n"
    "      x = model.addVars(5)\n"
    "      y = model.addVars(2, 3, ub=10.0, name=\"y\")\n"
    "      z = model.addVars([\"a\", \"b\", \"c\"], vtype=PMR.BINARY, name=\"z\")\n"
    "      w = model.addVars([(1, 2), (2, 3)], obj={(1, 2): 1.0, (2, 3): 2.0})\n"
    "    ";

// The text lists four arguments without defaults, but the signature gives sense, rhs and name one.
// That is what lets the first example pass a finished comparison alone.
const char* const kDoc_addLConstr =
    "\n"
    "    ROUTINE:\n"
    "      addLConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a linear constraint to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (float, Var, LinExpr or TempConstr): Left-hand side\n"
    "      sense (str): Constraint sense (e.g., PMR.LESS_EQUAL)\n"
    "      rhs (float, Var, or LinExpr): Right-hand side\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Constr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.addLConstr(x + y <= 1)\n"
    "      c = model.addLConstr(LinExpr([1.0,1.0], [x,y]), PMR.LESS_EQUAL, 1)\n"
    "      c = model.addLConstr(lhs=5 * x + y, sense=PMR.LESS_EQUAL, rhs=3 * z, name=\"C1\")\n"
    "    ";

// In a call such as addConstr(c, "c0") the signature binds "c0" to sense, not to name. The remark
// in the text on a sense given by position refers to this binding, so the order of the parameters
// matters to it.
const char* const kDoc_addConstr =
    "\n"
    "    ROUTINE:\n"
    "      addConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a constraint to the model.  The kind of constraint follows from\n"
    "      the expression given: a linear or quadratic constraint, a range\n"
    "      constraint (expr == [lower, upper]), an indicator constraint\n"
    "      ((binvar == value) >> (linear constraint)), a general constraint\n"
    "      defined by a general expression (var == max_(...)), or a matrix\n"
    "      constraint built from MVar or matrix expression objects.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (TempConstr or bool): The constraint, written with the comparison\n"
    "        operators (<=, >=, ==); True adds a constraint that always holds,\n"
    "        False one that never holds\n"
    "      sense (string, optional): Given by position after a linear or\n"
    "        quadratic constraint, it is taken as the constraint name\n"
    "      rhs: Not used with a constraint (see NOTES)\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created constraint object: a Constr, QConstr, GenConstr, MConstr\n"
    "      or MQConstr object, depending on the kind of constraint.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.addConstr(x + y <= 1, name=\"c0\")\n"
    "      q = model.addConstr(x * x + y * y <= 4)\n"
    "      r = model.addConstr(x + 2 * y == [1, 3])\n"
    "      i = model.addConstr((b == 1) >> (x + y <= 1))\n"
    "      g = model.addConstr(z == pm.max_(x, y, constant=2.0))\n"
    "      m = model.addConstr(A @ xm <= rhs)\n"
    "\n"
    "    NOTES:\n"
    "      The form addConstr(lhs, sense, rhs, name), with the sense and the\n"
    "      right-hand side given separately, is deprecated; use addLConstr() for\n"
    "      it instead.\n"
    "    ";

// The first example passes "qc0" second, which the signature binds to sense; the second example
// gives the sense there and has to use the keyword for the name.
const char* const kDoc_addQConstr =
    "\n"
    "    ROUTINE:\n"
    "      addQConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a quadratic constraint to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (TempConstr, or float, Var, LinExpr or QuadExpr): The constraint,\n"
    "        or its left-hand side\n"
    "      sense (str): Constraint sense, when lhs is not a constraint\n"
    "      rhs (float, Var, LinExpr or QuadExpr): Right-hand side, when lhs is not\n"
    "        a constraint\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created QConstr object (a Constr object when the expression turns\n"
    "      out to be linear).\n"
    "\n"
    "    EXAMPLE:\n"
    "      qc = model.addQConstr(x * x + y * y <= 1.0, \"qc0\")\n"
    "      qc = model.addQConstr(x * y, PMR.GREATER_EQUAL, 2.0, name=\"qc1\")\n"
    "    ";

// lower and upper have no default in the signature, so a one-sided range still needs both values;
// only the name may be left out.
const char* const kDoc_addRange =
    "\n"
    "    ROUTINE:\n"
    "      addRange(expr, lower, upper, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a range constraint, lower <= expr <= upper, to the model.  Bounds\n"
    "      beyond 1e25 in absolute value are taken as 1e25.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (LinExpr or Var): Linear expression of the constraint\n"
    "      lower (float): Lower bound\n"
    "      upper (float): Upper bound\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Constr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      r = model.addRange(x + 2 * y, 1.0, 5.0, \"r0\")\n"
    "    ";

// Python lets a generator expression stand without its own parentheses only as the sole argument.
// That is why the second example, which adds a name, wraps the generator, while the other two do
// not.
const char* const kDoc_addConstrs =
    "\n"
    "    addConstrs(constrs, name=\"\")\n"
    "\n"
    "    Add one constraint for every item of a generator expression and return\n"
    "    them as a tupledict.  The key of each constraint is the value of the\n"
    "    generator's loop variable when the item was produced, or the tuple of\n"
    "    its loop variables when it has several.  Every item is added through\n"
    "    addConstr(), so the items may be linear, quadratic, range, indicator or\n"
    "    general constraints.\n"
    "\n"
    "    name decides the constraint names: a string is used as a prefix, so that\n"
    "    the constraint of key (i, j) is named \"prefix[i,j]\"; a dict gives the\n"
    "    name for each key (keys that it lacks give no name); the string \"_\"\n"
    "    uses the key itself as the name.  By default the constraints have no\n"
    "    names.  constrs must be a generator expression: a list of constraints\n"
    "    raises a KeyError, since it holds no keys.\n"
    "\n"
    "    Examples:\n"
    "      c = model.addConstrs(x[i] + y[i] <= 1 for i in range(3))\n"
    "      c = model.addConstrs((x[i, j] <= u[j] for i in I for j in J), name=\"c\")\n"
    "      c = model.addConstrs((b[i] == 1) >> (x[i] <= 2) for i in I)\n"
    "    ";

// The note on update() belongs to the behaviour promised to users, so it has to stay in step with
// how pending elements are treated.
const char* const kDoc_getCoeff =
    "\n"
    "    ROUTINE:\n"
    "      getCoeff(constr, var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the coefficient of one variable in one linear constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The coefficient, a float.\n"
    "\n"
    "    EXAMPLE:\n"
    "      coef = model.getCoeff(c0, x)\n"
    "\n"
    "    NOTES:\n"
    "      The variable and the constraint must exist at the last update: an\n"
    "      element added since then is refused until update() has run.\n"
    "    ";

const char* const kDoc_chgCoeff =
    "\n"
    "    ROUTINE:\n"
    "      chgCoeff(constr, var, newvalue)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the coefficient of one variable in one linear constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "      var (Var): The variable\n"
    "      newvalue (float): The new coefficient\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.chgCoeff(c0, x, 2.0)\n"
    "    ";

// The example walks the result with size(), getConstr and getCoeff, so the text depends on those
// Column methods as well as on getCol.
const char* const kDoc_getCol =
    "\n"
    "    ROUTINE:\n"
    "      getCol(var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the column of a variable: the linear constraints in which it\n"
    "      appears, with its coefficients there.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Column object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col = model.getCol(x)\n"
    "      for i in range(col.size()):\n"
    "          print(col.getConstr(i).ConstrName, col.getCoeff(i))\n"
    "    ";

// The example takes the sense and right-hand side from the attributes Sense and RHS of the
// constraint, because the returned expression is described as the left side alone.
const char* const kDoc_getRow =
    "\n"
    "    ROUTINE:\n"
    "      getRow(constr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the left-hand side of a linear constraint as an expression.\n"
    "      Its sense and right-hand side are not part of it.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A LinExpr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      row = model.getRow(c0)\n"
    "      print(row, c0.Sense, c0.RHS)\n"
    "    ";

// The order (type, vars, weights) is part of the contract, as the example unpacks the tuple by
// position.
const char* const kDoc_getSOS =
    "\n"
    "    ROUTINE:\n"
    "      getSOS(sos)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the type, the member variables and the weights of an SOS\n"
    "      constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      sos (SOS): The SOS constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (type, vars, weights): the SOS type (int), a list of Var\n"
    "      objects and a list of weights (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      sostype, vars, weights = model.getSOS(s)\n"
    "    ";

// Matches the text of getRow, but the attributes for a quadratic constraint are QCSense and QCRHS.
const char* const kDoc_getQCRow =
    "\n"
    "    ROUTINE:\n"
    "      getQCRow(qc)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the left-hand side of a quadratic constraint as an expression.\n"
    "      Its sense and right-hand side are not part of it.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      qc (QConstr): The quadratic constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A QuadExpr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      qexpr = model.getQCRow(qc)\n"
    "      print(qexpr, qc.QCSense, qc.QCRHS)\n"
    "    ";

// The signature has no self, only the name and the index, and the null pointer means that no help
// text is given.
RV_MEMBER(model_private_indexname, "Model.__indexname", "(name, index)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__indexname");
}

// Takes a single argument x and, like __indexname, no self.
RV_MEMBER(model_private_genexpr_key, "Model.__genexpr_key", "(x)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__genexpr_key");
}

RV_MEMBER(model_addVar, "Model.addVar", "(self, lb=0.0, ub=1e+100, obj=0.0, vtype='C', name='', column=None)", kDoc_addVar) {
  raise(PyExc_NotImplementedError, "Model.addVar");
}

RV_MEMBER(model_addVars, "Model.addVars", "(self, *indexes, **kwargs)", kDoc_addVars) {
  raise(PyExc_NotImplementedError, "Model.addVars");
}

RV_MEMBER(model_addLConstr, "Model.addLConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addLConstr) {
  raise(PyExc_NotImplementedError, "Model.addLConstr");
}

// Here the sense is followed by a lower and an upper limit instead of one right-hand side, and
// none of the arguments has a default, so a caller must pass all five after self.
RV_MEMBER(model_private_addConstr, "Model.__addConstr", "(self, expr, sense, lower, upper, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__addConstr");
}

RV_MEMBER(model_addConstr, "Model.addConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addConstr) {
  raise(PyExc_NotImplementedError, "Model.addConstr");
}

RV_MEMBER(model_addQConstr, "Model.addQConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addQConstr) {
  raise(PyExc_NotImplementedError, "Model.addQConstr");
}

RV_MEMBER(model_addRange, "Model.addRange", "(self, expr, lower, upper, name='')", kDoc_addRange) {
  raise(PyExc_NotImplementedError, "Model.addRange");
}

RV_MEMBER(model_addConstrs, "Model.addConstrs", "(self, constrs, name='')", kDoc_addConstrs) {
  raise(PyExc_NotImplementedError, "Model.addConstrs");
}

RV_MEMBER(model_getCoeff, "Model.getCoeff", "(self, constr, var)", kDoc_getCoeff) {
  raise(PyExc_NotImplementedError, "Model.getCoeff");
}

RV_MEMBER(model_chgCoeff, "Model.chgCoeff", "(self, constr, var, newvalue)", kDoc_chgCoeff) {
  raise(PyExc_NotImplementedError, "Model.chgCoeff");
}

RV_MEMBER(model_getCol, "Model.getCol", "(self, var)", kDoc_getCol) {
  raise(PyExc_NotImplementedError, "Model.getCol");
}

RV_MEMBER(model_getRow, "Model.getRow", "(self, constr)", kDoc_getRow) {
  raise(PyExc_NotImplementedError, "Model.getRow");
}

RV_MEMBER(model_getSOS, "Model.getSOS", "(self, sos)", kDoc_getSOS) {
  raise(PyExc_NotImplementedError, "Model.getSOS");
}

RV_MEMBER(model_getQCRow, "Model.getQCRow", "(self, qc)", kDoc_getQCRow) {
  raise(PyExc_NotImplementedError, "Model.getQCRow");
}

RV_MEMBER(model_private_getupdatemode, "Model.__getupdatemode", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getupdatemode");
}

// Python rewrites a class named __listify inside Model to _Model__listify, and the qualified names
// of this member and the two after it use that rewritten form. By contrast, members such as
// Model.__addConstr are listed under the unmangled name.
RV_MEMBER(model__listify_dunder_init, "Model._Model__listify.__init__", "(self, *indexes, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.__init__");
}

RV_MEMBER(model__listify_flatten, "Model._Model__listify.flatten", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.flatten");
}

// Despite its name, the parameter `default` is required: the signature gives it no value.
RV_MEMBER(model__listify_listify, "Model._Model__listify.listify", "(self, arg, default)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.listify");
}

}  // namespace
}  // namespace rv
